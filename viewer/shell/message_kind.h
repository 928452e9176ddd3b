#pragma once
// What a message box tells the user: a result, a correction asked for, or a failure.
enum class MessageKind { kInformation, kWarning, kError };
