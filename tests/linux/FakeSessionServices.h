#pragma once

// Stand-ins for logind and a desktop's screen saver, each on a bus connection of its own, so a
// test decides when the session is locked, switched away from or behind a screen saver.
// Method calls are answered on the GLib main context of the thread that started the service;
// that context must be iterated while the program under test asks.
#include <memory>
#include <string>

namespace brantle::fake_session {

// How the fake logind finds the caller's session ("c1").
enum class SessionLookup {
    byProcess,  // GetSessionByPID answers for any process
    autoOnly,   // the caller is in no session; GetSession("auto") gives the user's one
    byIDOnly,   // only GetSession("c1"), the id a session puts in XDG_SESSION_ID
    none,       // the user has no session at all
};

// org.freedesktop.login1 with the sessions "c1" (the caller's) and "c2" (someone else's on
// another seat), both unlocked and active at first.
class FakeLogind {
  public:
    // Connects to the bus at `address` and takes the name; empty when it cannot.
    static std::unique_ptr<FakeLogind> start(const std::string& address, SessionLookup lookup,
                                             bool locked = false, bool active = true);
    ~FakeLogind();  // closes the connection: the name goes away
    FakeLogind(const FakeLogind&) = delete;
    FakeLogind& operator=(const FakeLogind&) = delete;

    // Sets a property of a session ("c1" or "c2") and announces the change.
    void setLocked(const std::string& session, bool locked);
    void setActive(const std::string& session, bool active);

    struct State;

  private:
    explicit FakeLogind(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// A screen saver interface (GetActive, ActiveChanged) under its bus name and object path.
class FakeScreenSaver {
  public:
    static std::unique_ptr<FakeScreenSaver> start(const std::string& address,
                                                  const std::string& name, const std::string& path,
                                                  bool showing = false);
    ~FakeScreenSaver();
    FakeScreenSaver(const FakeScreenSaver&) = delete;
    FakeScreenSaver& operator=(const FakeScreenSaver&) = delete;

    void setShowing(bool showing);

    struct State;

  private:
    explicit FakeScreenSaver(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace brantle::fake_session
