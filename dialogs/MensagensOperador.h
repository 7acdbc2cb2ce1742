#pragma once

#include "platform/ui/Messages.h"

namespace ui {

/// Real message windows on the window thread: message boxes, and the standard message window
/// (TF_MensagemPadrao) for standard messages.
class WidgetMessageSink : public MessageSink {
public:
    Button showMessage(const MessageRequest& request) override;
};

/// The real windows when a screen exists; the console on the offscreen and minimal platforms,
/// where a modal window could never be answered.
void installDefaultMessageSink();

}  // namespace ui
