#pragma once

#include "Messages.h"

namespace ui {

/// Real message boxes on the window thread.
class WidgetMessageSink : public MessageSink {
public:
    Button showMessage(const MessageRequest& request) override;
};

/// The real dialogs when a screen exists; the console on the offscreen and minimal platforms,
/// where a modal box could never be answered.
void installDefaultMessageSink();

}  // namespace ui
