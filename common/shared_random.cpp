/*
 * Every caller gets one function-local generator, made at first use.
 */
#include "shared_random.h"

RandomGenerator& SharedRandom()
{
    static RandomGenerator generator;
    return generator;
}
