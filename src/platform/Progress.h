#pragma once

#include <QString>

// Progress and cancel for long core work. The GUI shows a window or its status
// bar, the command line stays quiet, the tests count calls. Core code never
// processes window events itself; an implementation may.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void begin(const QString &caption, const QString &status, int maximum) = 0;
    virtual void step(int position, const QString &status) = 0;
    // Whether the status texts of the steps are shown; callers that build one per step may
    // pass an empty text when they are not.
    virtual bool showsStepStatus() const { return true; }
    virtual bool cancelled() const = 0;
    virtual void end(const QString &closingText) = 0;
    // A status line worth keeping (the outcome of a step): a window shows it,
    // and every front-end writes it to the diagnostic log.
    virtual void status(const QString &) {}
};

// Reports nothing and is never cancelled.
class NullProgress : public Progress {
public:
    void begin(const QString &, const QString &, int) override {}
    void step(int, const QString &) override {}
    bool showsStepStatus() const override { return false; }
    bool cancelled() const override { return false; }
    void end(const QString &) override {}
};
