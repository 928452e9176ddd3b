#include "host.h"


Host& TheHost()
{
    static Host host;
    return host;
}

