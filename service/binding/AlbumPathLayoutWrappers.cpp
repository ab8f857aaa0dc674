// The script methods of AlbumPathLayout, in the class's table order.
#include "service/binding/ModuleFunctions.h"

SwigMethod g_AlbumPathLayoutMethods[] = {
    {nullptr, nullptr},
};

SwigAttribute g_AlbumPathLayoutAttributes[] = {
    {nullptr, nullptr, nullptr},
};
