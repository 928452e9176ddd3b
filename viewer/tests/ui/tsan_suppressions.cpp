// Qt's own locks (its event queue's, for one) are futexes that the thread sanitizer cannot see, so two
// threads posting events to one window read as a race inside Qt. Debian's Qt is not built for the
// sanitizer, so a report with a frame of Qt Core in either stack is left out; races wholly in our code
// still show.
extern "C" const char* __tsan_default_suppressions() { return "race:libQt6Core.so\n"; }
