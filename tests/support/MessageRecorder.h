#pragma once

#include <mutex>
#include <vector>

#include "platform/ui/Messages.h"

/// Records every operator message instead of showing it; answers with the default button.
class MessageRecorder : public ui::MessageSink {
public:
    ui::Button showMessage(const ui::MessageRequest& request) override;

    std::vector<ui::MessageRequest> messages() const;
    QStringList texts() const;
    void clear();

    /// The recorder the test program installed.
    static MessageRecorder& instance();

private:
    mutable std::mutex m_mutex;
    std::vector<ui::MessageRequest> m_messages;
};
