// Every message box raised while it lives, kept in order instead of shown (each answered OK);
// the hook it replaced comes back when it goes.
#pragma once

#include "platform/ui/MessageBox.h"

#include <string>
#include <vector>

class MessageCapture {
public:
    MessageCapture()
        : m_previous(
              kx::SetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
                  messages.push_back(text);
                  return kx::IDOK;
              })) {}
    ~MessageCapture() { kx::SetMessageBoxHook(m_previous); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    std::vector<std::string> messages;

private:
    kx::MessageBoxHook m_previous;
};
