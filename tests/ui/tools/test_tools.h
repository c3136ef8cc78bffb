// Tool pages that exist only in tests: a text tool with two modes that uses every input kind and gives a JSON
// result, a note and a row list; and a sensitive tool with a generated secret and a secret result that can be
// saved. Their run functions do what the test in hand sets (succeed, fail, wait for a release), so that the
// run flow can be watched. Also their texts, in English. The shell test program and ui_shot show them too.
#pragma once

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#include "common/errors.h"
#include "localization/string_table.h"
#include "localization/localizer.h"
#include "ui/shell/vantle_context.h"
#include "ui/tools/tool_hub_view_model.h"
#include "ui/tools/tool_page_view_model.h"

namespace vantle::testing {

// Provides two scripted tool pages, a plain page and their English texts for tests that need a
// working shell. The texts are loaded into the current localizer, and the pages refer to them by
// key. Each tool builds its modes, fields and actions in its constructor and keeps raw pointers to
// them, so that a test can reach a field directly. In the text tool an action goes through a
// script that can replace the work and counts the calls, and a gate can hold such a script until
// the test releases it.
inline void AddToolTestTexts() {
    // A new key used by a page below needs an entry here, except for labels passed as literal
    // text, such as "Tab".
    static const char* english = R"({
  "test.text.title": "Text formatter",
  "test.text.description": "Formats JSON and lists its members.",
  "test.secret.title": "Résumé of secrets",
  "test.secret.description": "Makes a key and keeps it hidden.",
  "test.plain.title": "Plain page",
  "test.plain.description": "A page that is not a tool.",
  "test.hub.title": "All tools",
  "test.hub.description": "Every tool in one place.",
  "test.category.text": "Text",
  "test.category.security": "Security",
  "test.mode.format": "Format",
  "test.mode.inspect": "Inspect",
  "test.mode.format.empty": "Paste some JSON and format it.",
  "test.input": "JSON text",
  "test.input.hint": "Up to 5 MB.",
  "test.input.placeholder": "{ \"key\": 1 }",
  "test.style": "Indentation style",
  "test.style.two": "Two spaces",
  "test.style.four": "Four spaces",
  "test.sort": "Sort members",
  "test.sort.hint": "Members are sorted by name.",
  "test.indent": "Indent width",
  "test.file": "Output file",
  "test.folder": "Work folder",
  "test.note": "Nothing leaves this computer.",
  "test.json": "Formatted JSON",
  "test.rows": "Members",
  "test.run": "Format",
  "test.fail": "Check",
  "test.name": "Name",
  "test.key": "Private key",
  "test.passphrase": "Passphrase",
  "test.generate": "Make key",
  "test.keyRows": "Key details",
  "nav.tools": "Tools"
})";
    const StringTable tables[] = {StringTable::Parse("en", english)};
    Localizer::Current()->AddTables(tables);
}

// What a run function does when called: by default it succeeds at once.
struct RunScript {
    // Left empty, the tool does its own work. A test that sets this replaces that work for both
    // actions of the text tool.
    std::function<QCoro::Task<>()> run;
    int calls = 0;
};

// Holds a run until the test opens it.
class Gate {
public:
    // Polls every 5 ms and yields to the event loop in between, so the interface keeps running
    // while the task waits. A gate that is already open lets the task finish without sleeping. The
    // gate must outlive the waiting task, which reads open_ through it.
    QCoro::Task<> Wait() {
        while (!open_) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
    // Nothing closes the gate again, so later waits pass straight through; a second hold needs a
    // new gate.
    void Open() { open_ = true; }

private:
    bool open_ = false;
};

class TextTool final : public ToolPageViewModel {
public:
    // The modes must exist before fields are appended to them, and the actions capture this, so
    // the tool must outlive any run it starts.
    explicit TextTool(VantleContext& context, QString id = QStringLiteral("test.text"))
        : ToolPageViewModel(context, id, QStringLiteral("test.text.title"), QStringLiteral("Icon.Braces"),
                            QStringLiteral("test.text.description"), QStringLiteral("test.category.text"), false) {
        SetKeywords(QStringLiteral("sha256 base64 json"));
        format = Mode(QStringLiteral("test.mode.format"), QStringLiteral("test.mode.format.empty"));
        input = Text(QStringLiteral("test.input"), QStringLiteral("test.input.hint"), true, true, false,
                     QStringLiteral("test.input.placeholder"), 120, true);
        // The values mix two integers and a string, so tests can select by number or by text and
        // can ask for a value of the wrong type. The field starts on 2. The last entry's label is
        // literal text, not a key.
        style = Choice(QStringLiteral("test.style"),
                       {new ToolChoice(2, QStringLiteral("test.style.two")),
                        new ToolChoice(4, QStringLiteral("test.style.four")),
                        new ToolChoice(QStringLiteral("tab"), QStringLiteral("Tab"), true)});
        sort = Toggle(QStringLiteral("test.sort"), false, QStringLiteral("test.sort.hint"));
        // Starts at 2 within 0 to 8; with its value cleared, the field's integer value is the
        // minimum, 0.
        indent = Number(QStringLiteral("test.indent"), 2, 0, 8);
        file = PathInput(QStringLiteral("test.file"), PathKind::SaveFile);
        note = Note(QStringLiteral("test.note"), ToolSeverity::Info);
        json = Output(QStringLiteral("test.json"), false, true, true, QStringLiteral("formatted.json"));
        rows = List(QStringLiteral("test.rows"));
        // The explicit list type is needed because these pointers have different classes and the
        // loop needs their common base. The order here is the order in which the mode holds its
        // inputs.
        for (ToolField* field : std::initializer_list<ToolField*>{input, style, sort, indent, file, note})
            format->Inputs()->Append(field);
        format->Outputs()->Append(json);
        format->Outputs()->Append(rows);
        run = Action(QStringLiteral("test.run"), QStringLiteral("Icon.Braces"), [this] { return Run(); }, true);
        format->Actions()->Append(run);
        // The sample has the members b and a, which match the two rows that Format produces.
        Sample(format, [this] { input->SetText(QStringLiteral("{\"b\": 2, \"a\": [1, 2]}")); });

        inspect = Mode(QStringLiteral("test.mode.inspect"));
        name = Text(QStringLiteral("test.name"));
        folder = PathInput(QStringLiteral("test.folder"), PathKind::Folder);
        inspect->Inputs()->Append(name);
        inspect->Inputs()->Append(folder);
        // Despite its name this action fails only if the script does; without a script it formats
        // the input like the other one.
        fail = Action(QStringLiteral("test.fail"), QStringLiteral("Icon.NoSuchIcon"), [this] { return Run(); });
        inspect->Actions()->Append(fail);
    }

    // The work of both actions: the script's when set, else a formatting of the input.
    QCoro::Task<> Run() {
        // Counted before the work starts, so a run that later throws or is still waiting on a gate
        // is included. Both actions add to the same count.
        ++script.calls;
        // Run is not a coroutine itself: it hands the script's task straight to the caller, who
        // awaits it and receives its exception.
        if (script.run) return script.run();
        return Format();
    }
    // Copies the input to the output unchanged, without parsing it. The rows are fixed, so they
    // read a and b whatever the input is.
    QCoro::Task<> Format() {
        json->SetText(input->Text());
        rows->Set({rows->Row(QStringLiteral("a"), QStringLiteral("[1, 2]"), ToolSeverity::Success),
                   rows->Row(QStringLiteral("b"), QStringLiteral("2"))},
                  QStringLiteral("2 members"));
        // Nothing is awaited here, so this statement is what makes the function a coroutine that
        // returns a finished task.
        co_return;
    }

    // Set its function before executing an action, since Run looks at it once, at the start of the
    // call.
    RunScript script;
    // These pointers are set in the constructor and never deleted by this class.
    ToolMode* format;
    ToolMode* inspect;
    TextField* input;
    ChoiceField* style;
    ToggleField* sort;
    NumberField* indent;
    PathField* file;
    NoteField* note;
    OutputField* json;
    ListField* rows;
    ToolAction* run;
    TextField* name;
    PathField* folder;
    ToolAction* fail;
};

// Every value shown here comes from the passphrase: the action copies it to the key output and to
// a row. This lets a test follow one known secret through masking, copying and saving.
class SecretTool final : public ToolPageViewModel {
public:
    // Public, so a test can compare against the exact value that the generator returns.
    static inline const QString Secret = QStringLiteral("hunter2-private-key");

    explicit SecretTool(VantleContext& context, QString id = QStringLiteral("test.secret"))
        : ToolPageViewModel(context, id, QStringLiteral("test.secret.title"), QStringLiteral("Icon.Key"),
                            QStringLiteral("test.secret.description"), QStringLiteral("test.category.security"),
                            true) {
        SetKeywords(QStringLiteral("rsa pem"));
        mode = Mode(QStringLiteral("test.mode.format"));
        // The final argument is the generator. It returns the same text on every call, so
        // generating twice leaves the text as it was the second time.
        passphrase = Text(QStringLiteral("test.passphrase"), std::nullopt, false, false, true, std::nullopt, 120,
                          false, [] { return Secret; });
        // Uses the same label key as the output below, so a test that looks fields up by label
        // finds two called "Private key".
        pem = Text(QStringLiteral("test.key"), std::nullopt, true, true, true);
        mode->Inputs()->Append(passphrase);
        mode->Inputs()->Append(pem);
        key = Output(QStringLiteral("test.key"), true, true, true, QStringLiteral("key.pem"));
        keyRows = List(QStringLiteral("test.keyRows"));
        mode->Outputs()->Append(key);
        mode->Outputs()->Append(keyRows);
        // Without an await, the body runs to its end in one go and both outputs are filled before
        // the caller gets the task back. An empty passphrase gives an empty key and an empty row
        // value.
        mode->Actions()->Append(Action(QStringLiteral("test.generate"), QStringLiteral("Icon.Key"),
                                       [this]() -> QCoro::Task<> {
                                           key->SetText(passphrase->Text());
                                           // The final true marks the row as secret: its text form
                                           // is masked, while copying still gives the real value.
                                           keyRows->Set({keyRows->Row(QStringLiteral("Secret"), passphrase->Text(),
                                                                      ToolSeverity::Warning, true)},
                                                        QString());
                                           co_return;
                                       },
                                       true));
    }

    ToolMode* mode;
    TextField* passphrase;
    TextField* pem;
    OutputField* key;
    ListField* keyRows;
};

// A page that is no tool but has a description, so a catalog lists it.
class PlainPage final : public PageViewModel {
public:
    PlainPage() : PageViewModel(QStringLiteral("test.plain"), QStringLiteral("test.plain.title"), QStringLiteral("Icon.Home")) {
        SetDescriptionKey(QStringLiteral("test.plain.description"));
        // The group is a text key as well and resolves to "Tools" in the table above.
        SetNavigationGroupKey(QStringLiteral("nav.tools"));
    }
};

}  // namespace vantle::testing
