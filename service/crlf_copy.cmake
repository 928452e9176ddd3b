# cmake -DIN=FILE -DOUT=FILE -P crlf_copy.cmake: OUT is IN with every line ending in CR LF.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
