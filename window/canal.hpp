#pragma once
// The window's end of the "stockage" channel: each message the extension sends for the page
// goes to the bridge with the facts about its frame, and is answered exactly once.

#include "bridge/services.hpp"

#include <webkit2/webkit2.h>

namespace tessane {

// Connects the web view's user messages to the bridge; `services` must outlive the view.
void brancherCanal(WebKitWebView* vue, Services& services);

}  // namespace tessane
