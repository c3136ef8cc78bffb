import QtQuick

// Draws one tool field with the template of its kind ("text", "choice", ... as the field names it), handing the
// field to the template as its required "field". The kind of a field never changes, so the template is chosen
// once.
Loader {
    id: host

    required property QtObject field

    Component.onCompleted: {
        const templates = {
            "text": "TextFieldTemplate.qml",
            "choice": "ChoiceFieldTemplate.qml",
            "toggle": "ToggleFieldTemplate.qml",
            "number": "NumberFieldTemplate.qml",
            "path": "PathFieldTemplate.qml",
            "note": "NoteFieldTemplate.qml",
            "output": "OutputFieldTemplate.qml",
            "list": "ListFieldTemplate.qml"
        }
        const file = templates[host.field.kind]
        if (file) host.setSource(Qt.resolvedUrl(file), {"field": host.field})
    }
}
