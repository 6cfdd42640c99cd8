// The engine reaching up into the plugin: what the layer check must refuse.
#include "Plugin.h"
