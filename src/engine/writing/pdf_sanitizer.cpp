#include "engine/writing/pdf_sanitizer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/errors.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/pdf_update.h"

namespace vantle::pdfengine {

namespace {

// Without the catalog's OpenAction when it would run anything but a jump to a place in the document. A kept
// jump loses its Next chain: an action chained behind it (a script) would still run when the file opens.
void KeepOnlyJump(PdfFile& file, PdfDictionary& catalog) {
    auto entry = catalog.Get("OpenAction");
    auto action = As<PdfDictionary>(file.Resolve(entry));
    if (!action) return;  // an explicit destination (an array), or nothing usable
    if (action->NameOf("S") != "GoTo") {
        catalog.Set("OpenAction", nullptr);
        return;
    }
    if (!action->Has("Next")) return;
    auto jump = action->Copy();
    jump->Set("Next", nullptr);
    catalog.Set("OpenAction", jump);
}

// Copies of the objects being changed, by number: every change to one object works on the same copy, and all
// of them go into the update at the end.
class Changes {
public:
    explicit Changes(PdfFile& file) : file_(file) {}

    // The dictionary with the number as changed so far, to change further; none for anything else.
    std::shared_ptr<PdfDictionary> Dictionary(std::int32_t number) {
        if (auto found = copies_.find(number); found != copies_.end())
            return As<PdfDictionary>(found->second);
        auto original = As<PdfDictionary>(file_.Get(number));
        if (!original) return nullptr;
        auto copy = original->Copy();
        copies_[number] = copy;
        return copy;
    }
    // The dictionary with the number as it reads now: the changed copy when there is one.
    std::shared_ptr<PdfDictionary> Current(std::int32_t number) {
        if (auto found = copies_.find(number); found != copies_.end())
            return As<PdfDictionary>(found->second);
        return As<PdfDictionary>(file_.Get(number));
    }
    // The array under the key of a dictionary being changed, made changeable: an array object is copied
    // under its own number, a direct array in its holder.
    std::shared_ptr<PdfArray> ArrayIn(PdfDictionary& holder, std::string_view key) {
        const auto value = holder.Get(key);
        if (const auto reference = As<PdfReference>(value)) {
            if (auto found = copies_.find(reference->Number); found != copies_.end())
                return As<PdfArray>(found->second);
            const auto original = As<PdfArray>(file_.Get(reference->Number));
            if (!original) return nullptr;
            auto copy = std::make_shared<PdfArray>(original->Items);
            copies_[reference->Number] = copy;
            return copy;
        }
        const auto original = As<PdfArray>(value);
        if (!original) return nullptr;
        auto copy = std::make_shared<PdfArray>(original->Items);
        holder.Set(key, copy);
        return copy;
    }
    // The dictionary under the key of a dictionary being changed, made changeable the same way.
    std::shared_ptr<PdfDictionary> DictionaryIn(PdfDictionary& holder, std::string_view key) {
        const auto value = holder.Get(key);
        if (const auto reference = As<PdfReference>(value)) return Dictionary(reference->Number);
        const auto original = As<PdfDictionary>(value);
        if (!original) return nullptr;
        auto copy = original->Copy();
        holder.Set(key, copy);
        return copy;
    }
    // The object with the number as it reads now, of whatever kind.
    PdfObjectPtr Value(std::int32_t number) {
        if (auto found = copies_.find(number); found != copies_.end()) return found->second;
        return file_.Get(number);
    }
    // Takes a copy made elsewhere as the one to change further.
    void Put(std::int32_t number, PdfObjectPtr copy) { copies_[number] = std::move(copy); }
    bool Empty() const { return copies_.empty(); }
    void WriteTo(PdfUpdate& update) const {
        for (const auto& [number, object] : copies_) update.Replace(number, object);
    }

private:
    PdfFile& file_;
    std::map<std::int32_t, PdfObjectPtr> copies_;
};

// The number an entry refers to; none for a direct value.
std::optional<std::int32_t> NumberOf(const PdfObjectPtr& value) {
    if (const auto reference = As<PdfReference>(value)) return reference->Number;
    return std::nullopt;
}

// Removes every reference to the number from the array; true when something was removed.
bool RemoveReferences(PdfArray& array, std::int32_t number) {
    const auto before = array.Items.size();
    std::erase_if(array.Items, [&](const PdfObjectPtr& item) { return NumberOf(item) == number; });
    return array.Items.size() != before;
}

// Far more than any real tree holds; a file that goes deeper or wider is only walked this far.
constexpr int kMaxDepth = 64;
constexpr std::size_t kMaxNodes = 1000000;

bool Redacted(PdfFile& file, const PdfObjectPtr& value) {
    const auto dictionary = file.Dict(value);
    return dictionary && dictionary->Has(PdfSanitizer::RedactedKey);
}

// The fields of the form, each by number with the number of the field above it (none for a top field).
struct FieldTree {
    std::vector<std::int32_t> Order;
    std::unordered_map<std::int32_t, std::optional<std::int32_t>> Parent;
};

FieldTree ReadFieldTree(PdfFile& file, const PdfDictionary& form) {
    FieldTree tree;
    struct Frame {
        PdfObjectPtr Value;
        std::optional<std::int32_t> Parent;
        int Depth;
    };
    std::vector<Frame> stack;
    if (const auto fields = As<PdfArray>(file.Resolve(form.Get("Fields"))))
        for (auto it = fields->Items.rbegin(); it != fields->Items.rend(); ++it)
            stack.push_back({*it, {}, 0});
    while (!stack.empty() && tree.Order.size() < kMaxNodes) {
        const Frame frame = stack.back();
        stack.pop_back();
        const auto number = NumberOf(frame.Value);
        if (!number || frame.Depth > kMaxDepth || tree.Parent.contains(*number)) continue;
        const auto node = file.Dict(frame.Value);
        if (!node) continue;
        tree.Parent[*number] = frame.Parent;
        tree.Order.push_back(*number);
        if (const auto kids = As<PdfArray>(file.Resolve(node->Get("Kids"))))
            for (auto it = kids->Items.rbegin(); it != kids->Items.rend(); ++it)
                stack.push_back({*it, *number, frame.Depth + 1});
    }
    return tree;
}

// The field type a node has or inherits.
std::string FieldType(PdfFile& file, const FieldTree& tree, std::int32_t number) {
    std::optional<std::int32_t> at = number;
    for (int depth = 0; at && depth <= kMaxDepth; ++depth) {
        if (const auto node = file.Dict(file.Get(*at)))
            if (const auto type = node->NameOf("FT")) return *type;
        const auto parent = tree.Parent.find(*at);
        at = parent == tree.Parent.end() ? std::nullopt : parent->second;
    }
    return {};
}

// Actions that only move the reader (a jump, a web link, a named viewer command) stay, without what they
// chain behind them; every other action goes: scripts, starting programs, sending or fetching data.
bool KeepsAction(PdfFile& file, const PdfDictionary& holder, std::string_view key) {
    const auto action = file.Dict(holder.Get(key));
    if (!action) return !holder.Has(key);
    const auto type = action->NameOf("S");
    return (type == "GoTo" || type == "URI" || type == "Named") && !action->Has("Next");
}

void KeepOnlyMoves(PdfFile& file, PdfDictionary& holder, std::string_view key) {
    if (KeepsAction(file, holder, key)) return;
    const auto action = file.Dict(holder.Get(key));
    const auto type = action ? action->NameOf("S") : std::nullopt;
    if (type != "GoTo" && type != "URI" && type != "Named") {
        holder.Set(key, nullptr);
        return;
    }
    auto move = action->Copy();
    move->Set("Next", nullptr);
    holder.Set(key, move);
}

// An annotation, field or outline item that would run something: automatic actions, or an action that does
// more than move the reader.
bool RunsAnything(PdfFile& file, const PdfDictionary& dictionary) {
    return dictionary.Has("AA") || !KeepsAction(file, dictionary, "A");
}

void StopRunning(PdfFile& file, PdfDictionary& dictionary) {
    dictionary.Set("AA", nullptr);
    KeepOnlyMoves(file, dictionary, "A");
}

bool IsFileAttachment(PdfFile& file, const PdfObjectPtr& value) {
    const auto annotation = file.Dict(value);
    return annotation && annotation->NameOf("Subtype") == "FileAttachment";
}

// The annotations of every page stop running anything, and file attachments leave the pages with the files
// they carry and their pop-ups, which would lead back to them.
void CleanAnnotations(PdfFile& file, Changes& changes,
                      const std::vector<std::shared_ptr<PdfReference>>& pages) {
    for (const auto& reference : pages) {
        const auto page = file.Dict(file.Get(reference->Number));
        const auto annotations = page ? As<PdfArray>(file.Resolve(page->Get("Annots"))) : nullptr;
        if (!annotations) continue;
        std::unordered_set<std::int32_t> popups;
        for (const auto& item : annotations->Items)
            if (IsFileAttachment(file, item))
                if (const auto popup = NumberOf(file.Dict(item)->Get("Popup"))) popups.insert(*popup);
        std::vector<PdfObjectPtr> kept;
        bool listChanged = false;
        for (const auto& item : annotations->Items) {
            const auto annotation = file.Dict(item);
            const auto number = NumberOf(item);
            if (IsFileAttachment(file, item) || (number && popups.contains(*number)) ||
                (annotation && annotation->NameOf("Subtype") == "Popup" &&
                 IsFileAttachment(file, annotation->Get("Parent")))) {
                listChanged = true;
                continue;
            }
            if (!annotation || !RunsAnything(file, *annotation)) {
                kept.push_back(item);
            } else if (number) {
                if (const auto copy = changes.Dictionary(*number)) StopRunning(file, *copy);
                kept.push_back(item);
            } else {
                auto copy = annotation->Copy();
                StopRunning(file, *copy);
                kept.push_back(copy);
                listChanged = true;
            }
        }
        if (!listChanged) continue;
        const auto copy = changes.Dictionary(reference->Number);
        if (const auto list = copy ? changes.ArrayIn(*copy, "Annots") : nullptr)
            list->Items = std::move(kept);
    }
}

// Every field of the form stops running anything; the form's XFA (scripts and a copy of the values) goes.
void CleanForm(PdfFile& file, Changes& changes, std::int32_t catalogNumber) {
    const auto catalog = changes.Current(catalogNumber);
    const auto form = catalog ? file.Dict(catalog->Get("AcroForm")) : nullptr;
    if (!form) return;
    for (const std::int32_t number : ReadFieldTree(file, *form).Order) {
        const auto field = As<PdfDictionary>(file.Get(number));
        if (field && RunsAnything(file, *field)) StopRunning(file, *changes.Dictionary(number));
    }
    if (!form->Has("XFA")) return;
    const auto holder = changes.Dictionary(catalogNumber);
    if (const auto copy = holder ? changes.DictionaryIn(*holder, "AcroForm") : nullptr)
        copy->Set("XFA", nullptr);
}

// Outline items keep their titles and jumps but run nothing.
void CleanOutline(PdfFile& file, Changes& changes, std::int32_t catalogNumber) {
    const auto catalog = changes.Current(catalogNumber);
    const auto outlines = catalog ? file.Dict(catalog->Get("Outlines")) : nullptr;
    if (!outlines) return;
    struct Frame {
        PdfObjectPtr Value;
        int Depth;
    };
    std::vector<Frame> stack{{outlines->Get("First"), 0}};
    std::unordered_set<std::int32_t> visited;
    while (!stack.empty() && visited.size() < kMaxNodes) {
        const Frame frame = stack.back();
        stack.pop_back();
        const auto number = NumberOf(frame.Value);
        if (!number || frame.Depth > kMaxDepth || !visited.insert(*number).second) continue;
        const auto item = As<PdfDictionary>(file.Get(*number));
        if (!item) continue;
        if (RunsAnything(file, *item)) StopRunning(file, *changes.Dictionary(*number));
        stack.push_back({item->Get("Next"), frame.Depth});
        stack.push_back({item->Get("First"), frame.Depth + 1});
    }
}

// Keys whose values are attached files: associated files (of the document, pages, annotations, pictures,
// drawings, structure elements, marked content), and the embedded and related files of a file specification.
constexpr std::string_view kFileKeys[] = {"AF", "EF", "RF"};

bool IsEmbeddedFile(PdfFile& file, const PdfObjectPtr& value) {
    const auto number = NumberOf(value);
    const auto stream = number ? As<PdfStream>(file.Get(*number)) : nullptr;
    return stream && stream->Dictionary->NameOf("Type") == "EmbeddedFile";
}

// The value without the ways to attached files it holds directly: file keys leave dictionaries (a file
// specification keeps its name, which is no file), and references to file streams leave dictionaries and
// become null in arrays, whose positions may mean something. The same object when nothing changed; the
// references met are added to `next`.
PdfObjectPtr WithoutFiles(PdfFile& file, const PdfObjectPtr& value, std::vector<std::int32_t>& next) {
    if (const auto reference = As<PdfReference>(value)) {
        next.push_back(reference->Number);
        return value;
    }
    if (const auto array = As<PdfArray>(value)) {
        std::shared_ptr<PdfArray> copy;
        for (std::size_t i = 0; i < array->Items.size(); ++i) {
            const PdfObjectPtr& item = array->Items[i];
            const PdfObjectPtr kept =
                IsEmbeddedFile(file, item) ? PdfNull::Instance : WithoutFiles(file, item, next);
            if (kept == item) continue;
            if (!copy) copy = std::make_shared<PdfArray>(array->Items);
            copy->Items[i] = kept;
        }
        return copy ? copy : value;
    }
    if (const auto stream = As<PdfStream>(value)) {
        const auto dictionary = WithoutFiles(file, stream->Dictionary, next);
        if (dictionary == stream->Dictionary) return value;
        return std::make_shared<PdfStream>(As<PdfDictionary>(dictionary), stream->Data);
    }
    const auto dictionary = As<PdfDictionary>(value);
    if (!dictionary) return value;
    std::shared_ptr<PdfDictionary> copy;
    for (const auto& [key, item] : dictionary->Entries) {
        const bool fileKey =
            std::find(std::begin(kFileKeys), std::end(kFileKeys), key) != std::end(kFileKeys);
        const PdfObjectPtr kept =
            fileKey || IsEmbeddedFile(file, item) ? nullptr : WithoutFiles(file, item, next);
        if (kept == item) continue;
        if (!copy) copy = dictionary->Copy();
        copy->Set(key, kept);
    }
    return copy ? copy : value;
}

// No attached file stays reachable from the document: everything the catalog leads to, as changed so far,
// loses its ways to one, wherever a file specification or file stream stands.
void DropAttachedFiles(PdfFile& file, Changes& changes, std::int32_t catalogNumber) {
    std::unordered_set<std::int32_t> visited;
    std::vector<std::int32_t> stack{catalogNumber};
    while (!stack.empty() && visited.size() < kMaxNodes) {
        const std::int32_t number = stack.back();
        stack.pop_back();
        if (!visited.insert(number).second) continue;
        const PdfObjectPtr current = changes.Value(number);
        std::vector<std::int32_t> next;
        const PdfObjectPtr kept = WithoutFiles(file, current, next);
        if (kept != current) changes.Put(number, kept);
        for (const std::int32_t reference : next)
            if (!visited.contains(reference)) stack.push_back(reference);
    }
}

// A form field whose widget a redaction removed: its values leave the widget and every field above it, the
// widget leaves the tree (and so does a field left without kids), and the other widgets of the field stop
// showing the value.
void RemoveRedactedWidgets(PdfFile& file, Changes& changes, std::int32_t catalogNumber) {
    const auto catalog = file.Dict(file.Get(catalogNumber));
    const auto form = catalog ? file.Dict(catalog->Get("AcroForm")) : nullptr;
    if (!form) return;
    const FieldTree tree = ReadFieldTree(file, *form);
    std::vector<std::int32_t> widgets;
    for (const std::int32_t number : tree.Order)
        if (Redacted(file, file.Get(number))) widgets.push_back(number);
    if (widgets.empty()) return;

    const auto changeableForm = [&]() -> std::shared_ptr<PdfDictionary> {
        const auto catalogCopy = changes.Dictionary(catalogNumber);
        return catalogCopy ? changes.DictionaryIn(*catalogCopy, "AcroForm") : nullptr;
    };
    // The form's XFA holds a copy of every field value.
    if (form->Has("XFA"))
        if (const auto copy = changeableForm()) copy->Set("XFA", nullptr);
    // Takes the node out of its parent's kids (or the form's fields); true when the parent has none left.
    const auto detach = [&](std::int32_t number, std::optional<std::int32_t> parent) {
        if (!parent) {
            const auto copy = changeableForm();
            if (!copy) return false;
            if (const auto fields = changes.ArrayIn(*copy, "Fields")) RemoveReferences(*fields, number);
            if (const auto order = changes.ArrayIn(*copy, "CO")) RemoveReferences(*order, number);
            return false;
        }
        const auto holder = changes.Dictionary(*parent);
        const auto kids = holder ? changes.ArrayIn(*holder, "Kids") : nullptr;
        if (!kids) return false;
        RemoveReferences(*kids, number);
        return kids->Items.empty();
    };

    for (const std::int32_t widget : widgets) {
        const std::string type = FieldType(file, tree, widget);
        std::optional<std::int32_t> at = widget;
        for (int depth = 0; at && depth <= kMaxDepth; ++depth) {
            if (const auto node = changes.Dictionary(*at)) {
                for (const char* key : {"V", "DV", "RV"}) node->Set(key, nullptr);
                if (type == "Ch") node->Set("Opt", nullptr);
            }
            at = tree.Parent.at(*at);
        }
        // A widget without a name of its own is one of its field's widgets; the others stay.
        const auto own = file.Dict(file.Get(widget));
        const std::optional<std::int32_t> field =
            own && own->Has("T") ? std::optional(widget) : tree.Parent.at(widget);
        std::optional<std::int32_t> node = widget;
        for (int depth = 0; node && depth <= kMaxDepth; ++depth) {
            const auto parent = tree.Parent.at(*node);
            if (!detach(*node, parent)) break;
            node = parent;
        }
        if (!field || *field == widget) continue;
        const auto holder = changes.Current(*field);
        const auto kids = holder ? As<PdfArray>(file.Resolve(holder->Get("Kids"))) : nullptr;
        if (!kids) continue;
        for (const auto& kid : kids->Items) {
            const auto number = NumberOf(kid);
            if (!number || *number == widget) continue;
            const auto sibling = changes.Dictionary(*number);
            if (!sibling || sibling->Has("T")) continue;
            if (type == "Btn")
                sibling->Set("AS", std::make_shared<PdfName>("Off"));
            else
                sibling->Set("AP", nullptr);
        }
    }
}

// Structure elements whose marked content a redaction removed, or that point at a removed annotation, lose
// the texts that describe that content, and so do the elements above them; the pointers at removed
// annotations go.
void RemoveRedactedStructure(PdfFile& file, Changes& changes, std::int32_t catalogNumber,
                             const std::unordered_map<std::int32_t, const std::set<std::int32_t>*>& pages) {
    const auto catalog = file.Dict(file.Get(catalogNumber));
    const auto root = catalog ? file.Dict(catalog->Get("StructTreeRoot")) : nullptr;
    if (!root) return;
    const auto removed = [&](const PdfObjectPtr& page, std::int64_t id) {
        const auto number = NumberOf(page);
        if (!number) return false;
        const auto found = pages.find(*number);
        return found != pages.end() && found->second->contains(static_cast<std::int32_t>(id));
    };
    struct Frame {
        PdfObjectPtr Value;
        std::optional<std::int32_t> Parent;
        PdfObjectPtr Page;
        int Depth;
    };
    std::unordered_map<std::int32_t, std::optional<std::int32_t>> parents;
    std::vector<std::int32_t> hit;
    std::vector<Frame> stack;
    const auto kidsOf = [&](const PdfDictionary& element) {
        const auto value = file.Resolve(element.Get("K"));
        if (const auto array = As<PdfArray>(value)) return array->Items;
        return element.Has("K") ? std::vector<PdfObjectPtr>{element.Get("K")} : std::vector<PdfObjectPtr>{};
    };
    for (const auto& kid : kidsOf(*root)) stack.push_back({kid, {}, nullptr, 0});
    while (!stack.empty() && parents.size() < kMaxNodes) {
        const Frame frame = stack.back();
        stack.pop_back();
        const auto number = NumberOf(frame.Value);
        const auto element = file.Dict(frame.Value);
        if (!number || !element || frame.Depth > kMaxDepth || parents.contains(*number)) continue;
        parents[*number] = frame.Parent;
        const PdfObjectPtr page = element->Has("Pg") ? element->Get("Pg") : frame.Page;
        bool touched = false;
        std::vector<PdfObjectPtr> kept;
        bool pointsAtRemoved = false;
        for (const auto& kid : kidsOf(*element)) {
            if (const auto id = As<PdfNumber>(kid)) {
                touched = touched || removed(page, id->Integer());
                kept.push_back(kid);
                continue;
            }
            const auto content = file.Dict(kid);
            const auto type = content ? content->NameOf("Type") : std::nullopt;
            if (type == "OBJR") {
                if (Redacted(file, content->Get("Obj"))) {
                    touched = pointsAtRemoved = true;
                    continue;
                }
            } else if (type == "MCR") {
                const auto id = As<PdfNumber>(file.Resolve(content->Get("MCID")));
                // Marked content inside a form's own stream is not on the page.
                if (id && !content->Has("Stm"))
                    touched =
                        touched || removed(content->Has("Pg") ? content->Get("Pg") : page, id->Integer());
            } else if (content) {
                stack.push_back({kid, *number, page, frame.Depth + 1});
            }
            kept.push_back(kid);
        }
        if (pointsAtRemoved) {
            const auto copy = changes.Dictionary(*number);
            if (As<PdfArray>(file.Resolve(element->Get("K"))))
                *changes.ArrayIn(*copy, "K") = PdfArray(kept);
            else
                copy->Set("K", nullptr);
        }
        if (touched) hit.push_back(*number);
    }
    std::unordered_set<std::int32_t> cleared;
    for (const std::int32_t element : hit) {
        std::optional<std::int32_t> at = element;
        for (int depth = 0; at && depth <= kMaxDepth && cleared.insert(*at).second; ++depth) {
            if (const auto copy = changes.Dictionary(*at))
                for (const char* key : {"ActualText", "Alt", "E"}) copy->Set(key, nullptr);
            at = parents.at(*at);
        }
    }
}

}  // namespace

PdfBytes PdfSanitizer::RemoveHidden(const PdfBytes& bytes) {
    PdfFile file(bytes, std::nullopt);
    PdfUpdate update(file);
    update.SetDropInfo(true);
    Changes changes(file);

    const auto root = file.Root();
    auto original = file.Dict(file.Get(root->Number));
    if (!original) throw InvalidDataException("The file has no document catalog.");
    auto catalog = original->Copy();
    for (auto key : CatalogKeys) catalog->Set(key, nullptr);
    KeepOnlyJump(file, *catalog);
    if (auto names = file.Dict(catalog->Get("Names"))) {
        auto kept = names->Copy();
        kept->Set("JavaScript", nullptr);
        kept->Set("EmbeddedFiles", nullptr);
        catalog->Set("Names", kept);
    }
    // The catalog goes into the update even when nothing in it changed.
    changes.Put(root->Number, catalog);

    const auto pages = file.PageReferences();
    for (const auto& reference : pages) {
        auto page = file.Dict(file.Get(reference->Number));
        if (!page) continue;
        bool hidden = false;
        for (auto key : PageKeys) hidden = hidden || page->Has(key);
        if (!hidden) continue;
        auto copy = changes.Dictionary(reference->Number);
        if (!copy) continue;
        for (auto key : PageKeys) copy->Set(key, nullptr);
    }
    CleanAnnotations(file, changes, pages);
    CleanForm(file, changes, root->Number);
    CleanOutline(file, changes, root->Number);
    DropAttachedFiles(file, changes, root->Number);
    changes.WriteTo(update);
    return update.Write();
}

PdfBytes PdfSanitizer::RemoveTraces(const PdfBytes& bytes, const std::optional<std::string>& password,
                                    const PdfRedactedPages& pages) {
    PdfFile file(bytes, password);
    Changes changes(file);
    const std::int32_t catalog = file.Root()->Number;
    const auto references = file.PageReferences();

    std::unordered_map<std::int32_t, const std::set<std::int32_t>*> redacted;
    for (const auto& [index, content] : pages) {
        if (index < 0 || static_cast<std::size_t>(index) >= references.size()) continue;
        const std::int32_t number = references[static_cast<std::size_t>(index)]->Number;
        redacted.emplace(number, &content);
        // The page's thumbnail still shows what was removed.
        if (const auto page = As<PdfDictionary>(file.Get(number)); page && page->Has("Thumb"))
            changes.Dictionary(number)->Set("Thumb", nullptr);
    }
    RemoveRedactedWidgets(file, changes, catalog);
    RemoveRedactedStructure(file, changes, catalog, redacted);
    // A reply to a removed comment would keep it, and its text, in the file.
    for (const auto& reference : references) {
        const auto page = file.Dict(file.Get(reference->Number));
        const auto annotations = page ? As<PdfArray>(file.Resolve(page->Get("Annots"))) : nullptr;
        if (!annotations) continue;
        for (const auto& item : annotations->Items) {
            const auto number = NumberOf(item);
            const auto annotation = file.Dict(item);
            if (!number || !annotation || !Redacted(file, annotation->Get("IRT"))) continue;
            if (const auto copy = changes.Dictionary(*number)) {
                copy->Set("IRT", nullptr);
                copy->Set("RT", nullptr);
            }
        }
    }
    if (changes.Empty()) return bytes;
    PdfUpdate update(file);
    changes.WriteTo(update);
    return update.Write();
}

}  // namespace vantle::pdfengine
