// The placeholder the capture service is given for an application whose object was not had when
// it came to the front, and what is kept for the object meanwhile.
#include <gtest/gtest.h>

#include <memory>

#include "Platform/Linux/ApplicationPlaceholders.h"

namespace brantle::linux_capture {
namespace {

TEST(ApplicationPlaceholders, OnlyAPlaceholderNamesAProcess) {
    EXPECT_EQ(ApplicationPlaceholders::processOf(ApplicationPlaceholders::placeholderFor(4242)), 4242);
    const auto native = std::make_shared<int>(0);
    for (const Element& element : {Element(":1.42/org/a11y/atspi/accessible/root"), Element("pid:"),
                                   Element("pid:12x"), Element("pid:99999999999"), Element("pid:12", native)}) {
        EXPECT_EQ(ApplicationPlaceholders::processOf(element), std::nullopt) << element.identity();
    }
}

TEST(ApplicationPlaceholders, AsksAgainEverySecondUntilTheObjectIsHad) {
    ApplicationPlaceholders placeholders;
    EXPECT_FALSE(placeholders.dueForAsking(7, 100.0)) << "nothing expected";
    placeholders.expect(7, 0.0);
    struct Step {
        double at;
        bool due;
    } const steps[] = {{0.5, false}, {1.0, true}, {1.5, false}, {1.9, false}, {2.2, true}, {60.0, true}, {60.9, false}};
    for (const Step& step : steps) EXPECT_EQ(placeholders.dueForAsking(7, step.at), step.due) << step.at;

    const Element object(":1.7/org/a11y/atspi/accessible/root", std::make_shared<int>(0));
    EXPECT_TRUE(placeholders.found(7, ApplicationPlaceholders::placeholderFor(7)).empty());
    EXPECT_EQ(placeholders.objectOf(7), std::nullopt) << "a placeholder is no object";
    EXPECT_TRUE(placeholders.found(7, object).empty());
    EXPECT_EQ(placeholders.objectOf(7), object);
    EXPECT_FALSE(placeholders.dueForAsking(7, 100.0)) << "had";

    placeholders.expect(7, 200.0);
    EXPECT_EQ(placeholders.objectOf(7), std::nullopt) << "expected anew";
    placeholders.forget(7);
    EXPECT_FALSE(placeholders.dueForAsking(7, 300.0));
}

TEST(ApplicationPlaceholders, KeepsWhatIsToBeToldOfTheApplicationForItsObject) {
    using Registration = ApplicationPlaceholders::Registration;
    ApplicationPlaceholders placeholders;
    placeholders.keep(3, {1, Notification::menuOpened});
    placeholders.expect(3, 0.0);
    placeholders.expect(4, 0.0);
    placeholders.keep(3, {1, Notification::focusedUIElementChanged});
    placeholders.keep(3, {1, Notification::focusedUIElementChanged});
    placeholders.keep(3, {1, Notification::menuClosed});
    placeholders.keep(3, {2, Notification::menuOpened});
    placeholders.keep(3, {5, Notification::menuOpened});
    placeholders.keep(4, {5, Notification::menuClosed});
    placeholders.drop(3, {1, Notification::menuClosed});
    placeholders.dropObserver(2);

    const Element object(":1.3/org/a11y/atspi/accessible/root", std::make_shared<int>(0));
    EXPECT_EQ(placeholders.found(3, object),
              (std::vector<Registration>{{1, Notification::focusedUIElementChanged}, {5, Notification::menuOpened}}));
    EXPECT_TRUE(placeholders.found(3, object).empty()) << "made once";
    placeholders.keep(3, {1, Notification::menuClosed});
    EXPECT_TRUE(placeholders.found(3, object).empty()) << "asked for on the object itself once it is had";
    EXPECT_EQ(placeholders.found(4, object), (std::vector<Registration>{{5, Notification::menuClosed}}));
}

}  // namespace
}  // namespace brantle::linux_capture
