/*
 * Keeps a mutex-guarded list of message requests, so code on any thread can report while a test
 * reads; readers get copies made under the lock, never references into the list.
 */
#include "MessageRecorder.h"

#include <QStringList>

ui::Button MessageRecorder::showMessage(const ui::MessageRequest& request) {
    std::lock_guard lock(m_mutex);
    m_messages.push_back(request);
    return request.defaultButton;
}

std::vector<ui::MessageRequest> MessageRecorder::messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

QStringList MessageRecorder::texts() const {
    std::lock_guard lock(m_mutex);
    QStringList out;
    for (const auto& m : m_messages) out.append(m.text);
    return out;
}

void MessageRecorder::clear() {
    std::lock_guard lock(m_mutex);
    m_messages.clear();
}

MessageRecorder& MessageRecorder::instance() {
    // Built on first use and shared by the whole program, so messages carry over between tests
    // until clear() runs.
    static MessageRecorder recorder;
    return recorder;
}
