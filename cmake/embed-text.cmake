# Writes OUT, a C++ source that defines `const char NAME[]` as the text of the file IN.
#   cmake -DIN=file -DOUT=file.cpp -DNAME=identifier -P embed-text.cmake
file(READ "${IN}" text)
string(FIND "${text}" ")kvtext\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} holds the raw string's end marker )kvtext\"")
endif()
file(WRITE "${OUT}.tmp" "// Made from ${IN} by embed-text.cmake.\nextern const char ${NAME}[];\nconst char ${NAME}[] = R\"kvtext(${text})kvtext\";\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
