#pragma once

// The wait cursor over the program's windows while an instance lives, for work that keeps the
// window's thread busy; the cursor as it was comes back when it ends.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
