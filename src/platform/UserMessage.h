#pragma once

#include <QString>

// A message for the user that the core hands back instead of showing it: only the
// front-ends speak to the user.
struct UserMessage {
    enum class Kind { Inform, Error };
    Kind kind = Kind::Inform;
    QString text;
    bool operator==(const UserMessage &o) const { return kind == o.kind && text == o.text; }
};
