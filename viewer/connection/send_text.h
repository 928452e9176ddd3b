#pragma once
// What a Send puts on the wire and in the log, decided before anything is sent.
#include <string>

struct PreparedSend {
    std::string shown;  // the text as typed, cut to 50 characters with "...<cut>"
    std::string bytes;  // escapes resolved, with the block size field in front in "Prefixed" mode
    int textLength;     // the text's bytes after the escapes, without the field
};

// \n becomes a line feed, then \r a carriage return; no other escape exists.
PreparedSend PrepareSend(const std::string& typed, int demoMode);
