// The script methods and attributes of ZAVVistorel, in the class's table order.
#include "service/binding/ModuleFunctions.h"

SwigMethod g_ZAVVistorelMethods[] = {
    {nullptr, nullptr},
};

SwigAttribute g_ZAVVistorelAttributes[] = {
    {nullptr, nullptr, nullptr},
};
