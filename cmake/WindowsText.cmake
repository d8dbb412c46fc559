# cmake -DINPUT=FILE -DOUTPUT=FILE -P WindowsText.cmake: a copy of a UTF-8 text file as Windows
# keeps text: CRLF line ends, and a byte order mark by which Notepad, also of the Windows
# versions that take text for the system's code page, reads it as UTF-8.
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 byte_order_mark)
file(WRITE ${OUTPUT} "${byte_order_mark}${text}")
