#pragma once

#include "platform/Progress.h"

// Cancels the first writer run at its first step.
class CancellingProgress : public NullProgress {
public:
    void step(int, const QString &) override { m_cancelled = true; }
    bool cancelled() const override { return m_cancelled; }

private:
    bool m_cancelled = false;
};
