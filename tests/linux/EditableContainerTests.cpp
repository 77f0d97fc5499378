// The whole text of a rich-text editor's container, put together from its parts the way
// browsers and word processors expose them.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Linux/EditableContainer.h"

namespace brantle::linux_capture {
namespace {

// Builds an inline part: isBlock keeps its default, so the part joins the line around it, as "see
// ", "the link" and " here" give "see the link here". Each kEmbeddedObjectCharacter in `own`
// stands for the child at the same position, so list children in that order.
ContainerNode text(std::u16string own, std::vector<ContainerNode> children = {}) {
    ContainerNode part;
    part.text = std::move(own);
    part.children = std::move(children);
    return part;
}

// Line feeds go between blocks and their neighbours, not after the last one: paragraphs "a" and
// "b" flatten to "a\nb".
ContainerNode paragraph(std::u16string own, std::vector<ContainerNode> children = {}) {
    ContainerNode part = text(std::move(own), std::move(children));
    part.isBlock = true;
    return part;
}

// A part without text of its own (a word processor's document, an image).
ContainerNode textless(std::vector<ContainerNode> children, bool isBlock = false) {
    // Leaves `text` unassigned, which is not the same as assigning an empty string: the children
    // of such a part are joined in order without any embedded characters naming them.
    ContainerNode part;
    part.children = std::move(children);
    part.isBlock = isBlock;
    return part;
}

// The flag lets a run listed beside its parent's text be skipped. With "Hello there" plus one
// embedded character and two children, the run is passed over and the character takes the
// paragraph; with two characters for two children, the run is kept.
ContainerNode textRun(std::u16string own) {
    ContainerNode part = text(std::move(own));
    part.isTextRun = true;
    return part;
}

ContainerNode secret() {
    ContainerNode part;
    part.isSecret = true;
    // Text must be present here, or the password case would still pass if isSecret were ignored.
    part.text = u"●●●";
    return part;
}

// Makes failure messages readable in plain ASCII. Other code units appear as decimal numbers, one
// per unit, so 你 becomes "<U+20320>" and 😀, a surrogate pair, becomes "<U+55357><U+56832>".
std::string utf8(const std::u16string& text) {
    std::string out;
    for (const char16_t unit : text) {
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else {
            out += "<U+" + std::to_string(static_cast<unsigned>(unit)) + ">";
        }
    }
    return out;
}

TEST(EditableContainer, FlattensPartsIntoOneText) {
    // A string rather than a single char16_t, because ffc + ffc on characters would add their
    // numbers instead of joining them.
    const std::u16string ffc(1, kEmbeddedObjectCharacter);
    struct Case {
        const char* what;
        ContainerNode container;
        std::u16string expected;
    } const cases[] = {
        {"plain text without parts", text(u"one line"), u"one line"},
        {"one paragraph per embedded character (Firefox, Chromium)",
         text(ffc + ffc, {paragraph(u"First line"), paragraph(u"second")}), u"First line\nsecond"},
        {"text before, between and after paragraphs",
         text(u"intro" + ffc + u"middle" + ffc + u"end", {paragraph(u"a"), paragraph(u"b")}),
         u"intro\na\nmiddle\nb\nend"},
        {"an inline part (a link) stays on its line",
         text(u"see " + ffc + u" here", {text(u"the link")}), u"see the link here"},
        {"a document of paragraphs without text of its own (Writer)",
         textless({paragraph(u"Abc"), paragraph(u"def")}), u"Abc\ndef"},
        {"an empty paragraph between two is an empty line",
         textless({paragraph(u"a"), paragraph(u""), paragraph(u"b")}), u"a\n\nb"},
        {"a new paragraph holding only its line break (Chromium)",
         text(ffc + ffc, {paragraph(u"abc"), paragraph(u"\n")}), u"abc\n"},
        {"nested parts (a list in a section)",
         text(ffc + ffc,
              {paragraph(u"top"),
               paragraph(ffc + ffc, {paragraph(u"item one"), paragraph(u"item two")})}),
         u"top\nitem one\nitem two"},
        {"a text run listed as a child besides a paragraph's own text (Chromium)",
         paragraph(u"words", {text(u"words")}), u"words"},
        {"text runs listed beside the paragraphs (Chromium)",
         text(u"Hello there" + ffc, {textRun(u"Hello there"), paragraph(u"Next line")}),
         u"Hello there\nNext line"},
        {"text runs are kept where every child has its embedded character",
         text(ffc + ffc, {textRun(u"run"), paragraph(u"para")}), u"run\npara"},
        {"embedded characters and children that do not match are dropped",
         text(u"a" + ffc + u"b" + ffc, {paragraph(u"only one")}), u"ab"},
        {"an embedded character in a part without children is dropped",
         textless({paragraph(u"x" + ffc + u"y")}), u"xy"},
        {"an image without text leaves nothing", text(u"a" + ffc + u"b", {textless({})}), u"ab"},
        {"a password field inside contributes nothing",
         text(u"name " + ffc, {secret()}), u"name "},
        {"an empty container", textless({}), u""},
        {"characters outside ASCII pass unchanged",
         textless({paragraph(u"你好"), paragraph(u"😀")}), u"你好\n😀"},
    };
    for (const Case& c : cases) {
        const std::u16string flat = flattenedText(c.container);
        // EXPECT rather than ASSERT lets the remaining cases run after a failure; `what` names the
        // one that failed.
        EXPECT_EQ(flat, c.expected) << c.what << ": " << utf8(flat);
        EXPECT_EQ(flat.find(kEmbeddedObjectCharacter), std::u16string::npos) << c.what;
    }
}

// Completeness compares embedded characters with children at each level: two characters with one
// child, or one with two paragraphs, is incomplete. Flattening still returns a text for such a
// mismatch, so only this check reveals it.
TEST(EditableContainer, TellsAReadingCaughtHalfwayThroughAChange) {
    const std::u16string ffc(1, kEmbeddedObjectCharacter);
    ContainerNode unread;
    // Without the flag this node would look like an image without text, which counts as complete.
    unread.isUnread = true;
    struct Case {
        const char* what;
        ContainerNode container;
        bool complete;
    } const cases[] = {
        {"every embedded character has its child",
         text(ffc + ffc, {paragraph(u"a"), paragraph(u"b")}), true},
        {"a paragraph that is not listed yet", text(ffc + ffc, {paragraph(u"a")}), false},
        {"a child listed before the text names it", text(ffc, {paragraph(u"a"), paragraph(u"b")}),
         false},
        {"a mismatch deeper down", textless({paragraph(ffc, {})}), false},
        {"a part gone while it was read", textless({paragraph(u"a"), unread}), false},
        {"text runs beside the paragraphs",
         text(u"run" + ffc, {textRun(u"run"), paragraph(u"b")}), true},
        {"a document of paragraphs", textless({paragraph(u"a"), paragraph(u"")}), true},
        {"plain text", text(u"plain"), true},
    };
    // One bad part at any depth makes the whole container incomplete, even where the root itself
    // matches.
    for (const Case& c : cases) EXPECT_EQ(isComplete(c.container), c.complete) << c.what;
}

// The decision rests on the part's own text alone, so it can be made before any child is read.
TEST(EditableContainer, ReadsChildrenOnlyWhereTheTextRefersToThem) {
    const std::u16string ffc(1, kEmbeddedObjectCharacter);
    EXPECT_FALSE(needsChildren(u"plain"));
    EXPECT_FALSE(needsChildren(u""));
    EXPECT_TRUE(needsChildren(u"a" + ffc));
    // No text at all differs from the empty text above: a document without its own text holds its
    // content in its children, while an empty paragraph refers to none.
    EXPECT_TRUE(needsChildren(std::nullopt));
}

}  // namespace
}  // namespace brantle::linux_capture
