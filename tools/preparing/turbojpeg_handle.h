// A TurboJPEG handle released on every path out of its scope.
#pragma once
#include <turbojpeg.h>

struct TjHandle {
    tjhandle Handle;
    explicit TjHandle(tjhandle h) : Handle(h) {}
    ~TjHandle()
    {
        if (Handle)
            tjDestroy(Handle);
    }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
};
