/*
 * Flattens the AcroForm's field tree into a list and looks up inherited entries. Nodes hands the
 * elements of Fields to one Walk, whose set of visited nodes spans the whole walk, so that a node
 * reached from two top fields is listed once. Inherited goes the other way, from a node up its
 * Parent chain, and needs no earlier walk.
 */
#include "engine/writing/pdf_field_tree.h"

#include <unordered_set>

#include "common/errors.h"

namespace vantle::pdfengine {

namespace {

[[noreturn]] void RefuseLoop() {
    throw InvalidDataException("The form's field tree loops back on itself.");
}

[[noreturn]] void RefuseDepth() {
    throw InvalidDataException("The form's fields are nested too deeply.");
}

class Walk {
public:
    explicit Walk(PdfFile& file) : file_(file) {}

    void Visit(const PdfObjectPtr& element, const std::string& parentName, int depth) {
        auto dictionary = file_.Dict(element);
        if (!dictionary) return;
        // The file layer hands out one object per stored object, so the dictionary itself names the node,
        // whichever number or listing led to it.
        const PdfDictionary* identity = dictionary.get();
        // An ancestor is in visited_ too, so the loop test has to come first: after the visited
        // test a loop would be skipped silently instead of refused.
        if (path_.contains(identity)) RefuseLoop();
        if (!visited_.insert(identity).second) return;
        if (depth > PdfFieldTree::MaxDepth) RefuseDepth();

        std::string name = parentName;
        // With T "b" under a parent named "a" the name becomes "a.b"; at the top it is just "b".
        if (auto partial = As<PdfString>(dictionary->Get("T")))
            name = (parentName.empty() ? std::string() : parentName + ".") + partial->Decode();
        nodes_.push_back({name, dictionary, As<PdfReference>(element)});

        if (auto kids = As<PdfArray>(file_.Resolve(dictionary->Get("Kids")))) {
            path_.insert(identity);
            for (const auto& kid : kids->Items) Visit(kid, name, depth + 1);
            // Off the path again, the node may turn up under a sibling without counting as a loop.
            path_.erase(identity);
        }
    }

    std::vector<PdfFieldNode> Take() { return std::move(nodes_); }

private:
    PdfFile& file_;
    std::unordered_set<const PdfDictionary*> path_;     // the ancestors of the node being visited
    std::unordered_set<const PdfDictionary*> visited_;  // every node entered so far
    std::vector<PdfFieldNode> nodes_;
};

}  // namespace

std::vector<PdfFieldNode> PdfFieldTree::Nodes(PdfFile& file) {
    auto catalog = file.Dict(file.Root());
    if (!catalog) return {};
    auto form = file.Dict(catalog->Get("AcroForm"));
    if (!form) return {};
    auto fields = As<PdfArray>(file.Resolve(form->Get("Fields")));
    if (!fields) return {};
    Walk walk(file);
    for (const auto& field : fields->Items) walk.Visit(field, std::string(), 0);
    return walk.Take();
}

PdfObjectPtr PdfFieldTree::Inherited(PdfFile& file, std::shared_ptr<PdfDictionary> node,
                                     std::string_view key) {
    std::unordered_set<const PdfDictionary*> seen;
    for (int level = 0; node; ++level) {
        if (!seen.insert(node.get()).second) RefuseLoop();
        // Level 0 is the node itself, so a value may lie up to 32 parents above it.
        if (level > MaxDepth) RefuseDepth();
        if (auto value = node->Get(key)) return file.Resolve(value);
        node = file.Dict(node->Get("Parent"));
    }
    return nullptr;
}

}  // namespace vantle::pdfengine
