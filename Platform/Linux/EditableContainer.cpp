#include "Platform/Linux/EditableContainer.h"

#include <algorithm>
#include <vector>

namespace brantle::linux_capture {
namespace {

// Appends text, keeping block parts on lines of their own.
class LineWriter {
  public:
    explicit LineWriter(std::u16string& out) : out_(out) {}

    void inlineText(const std::u16string& text) {
        if (text.empty()) return;
        if (breakPending_ && text.front() != u'\n') out_ += u'\n';
        breakPending_ = false;
        out_ += text;
    }
    void block(std::u16string text) {
        // The line break after a block comes with whatever follows it; an empty paragraph
        // that holds just its line break (Chromium) is an empty line.
        if (!text.empty() && text.back() == u'\n') text.pop_back();
        if (!out_.empty() && (breakPending_ || out_.back() != u'\n')) out_ += u'\n';
        out_ += text;
        breakPending_ = true;
    }

  private:
    std::u16string& out_;
    bool breakPending_ = false;
};

size_t embeddedCount(const std::u16string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), kEmbeddedObjectCharacter));
}

// The children the embedded characters stand for. Chromium also lists the runs of a part's own
// text as its children: their text is in the part's text already, and only the other children
// stand as embedded characters.
std::vector<const ContainerNode*> embeddedChildren(const ContainerNode& part, size_t embedded) {
    std::vector<const ContainerNode*> objects;
    for (const ContainerNode& child : part.children) objects.push_back(&child);
    if (embedded != objects.size())
        std::erase_if(objects, [](const ContainerNode* child) { return child->isTextRun; });
    return objects;
}

void flattenInto(const ContainerNode& part, std::u16string& out);

void appendChild(const ContainerNode& child, LineWriter& writer) {
    std::u16string text;
    flattenInto(child, text);
    if (child.isBlock) {
        writer.block(text);
    } else {
        writer.inlineText(text);
    }
}

void flattenInto(const ContainerNode& part, std::u16string& out) {
    if (part.isSecret) return;
    LineWriter writer(out);
    if (!part.text) {
        for (const ContainerNode& child : part.children) appendChild(child, writer);
        return;
    }
    const std::u16string& text = *part.text;
    const size_t embedded = embeddedCount(text);
    const std::vector<const ContainerNode*> objects = embeddedChildren(part, embedded);
    const bool childrenMatch = embedded == objects.size();
    size_t child = 0;
    size_t runStart = 0;
    for (size_t index = 0; index <= text.size(); ++index) {
        if (index < text.size() && text[index] != kEmbeddedObjectCharacter) continue;
        writer.inlineText(text.substr(runStart, index - runStart));
        runStart = index + 1;
        if (index == text.size()) break;
        if (childrenMatch) appendChild(*objects[child], writer);
        ++child;
    }
}

}  // namespace

bool isComplete(const ContainerNode& container) {
    if (container.isUnread) return false;
    if (container.isSecret) return true;
    if (container.text) {
        const size_t embedded = embeddedCount(*container.text);
        if (embedded > 0 && embeddedChildren(container, embedded).size() != embedded) return false;
    }
    return std::all_of(container.children.begin(), container.children.end(),
                       [](const ContainerNode& child) { return isComplete(child); });
}

bool needsChildren(const std::optional<std::u16string>& text) {
    return !text || text->find(kEmbeddedObjectCharacter) != std::u16string::npos;
}

std::u16string flattenedText(const ContainerNode& container) {
    std::u16string out;
    flattenInto(container, out);
    return out;
}

}  // namespace brantle::linux_capture
