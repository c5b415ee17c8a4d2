#pragma once
// Questions, messages, error boxes, the caption, screen locking, help and list lines.

#include "platform/host.h"

#include <string>

namespace qv::core {
class Dispatch;
class TPrgData;
}

namespace qv::ui::oldstyle {

void registerScreenCommands(core::Dispatch& tables);
// A question with the program's own captions for its two buttons (empty: the standard ones)
// and, with secondDefault, the focus on the second button. The view draws it.
struct Question {
    platform::MessageBoxRequest box;
    std::string first, second;
    bool secondDefault = false;
};
using QuestionBox = platform::MsgResult (*)(const Question&);
void setQuestionBox(QuestionBox box);

// The panel of MSG NOWAIT goes (REDSP).
void freeMessagePanel(core::TPrgData& prg);

}  // namespace qv::ui::oldstyle
