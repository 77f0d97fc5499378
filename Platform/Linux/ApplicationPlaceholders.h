#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Capture/CapturePlatform.h"

namespace brantle::linux_capture {

// Applications whose object was not had when they came to the front: not on the accessibility
// bus yet, or too slow to hand it out. The capture service keeps the element it was given
// until another application comes to the front, so it is given a placeholder, which stands for
// the object from the moment it is had. What it asks to be told of the application meanwhile
// is kept, to be asked for on the object then.
class ApplicationPlaceholders {
  public:
    using Registration = std::pair<ObserverID, Notification>;

    static Element placeholderFor(ProcessID pid);
    // The process of a placeholder; nothing for any other element.
    static std::optional<ProcessID> processOf(const Element& element);

    // A placeholder was handed out for `pid`: its object is looked for from now on.
    void expect(ProcessID pid, double now);
    // Its object was handed out itself.
    void forget(ProcessID pid) { expected_.erase(pid); }
    // The application's object, once had.
    std::optional<Element> objectOf(ProcessID pid) const;
    // Whether the object is to be asked for again, about once a second (what is typed before it
    // is had is not recorded; asking costs a question to the bus while the application is not
    // on it). Counts as asked.
    bool dueForAsking(ProcessID pid, double now);
    // The object was had (a placeholder is no object); returns the registrations to make on it.
    std::vector<Registration> found(ProcessID pid, const Element& object);

    void keep(ProcessID pid, Registration registration);
    void drop(ProcessID pid, Registration registration);
    void dropObserver(ObserverID observer);

  private:
    struct Expected {
        std::optional<Element> object;
        double askedAt = 0;
        std::vector<Registration> registrations;
    };
    std::map<ProcessID, Expected> expected_;
};

}  // namespace brantle::linux_capture
