/*
 * Has fontconfig load its default configuration now, ahead of the first look-up.
 */
#include "FontConfiguration.h"

#include <fontconfig/fontconfig.h>

namespace platform::fonts {

void loadConfiguration() {
    FcInit();
}

}  // namespace platform::fonts
