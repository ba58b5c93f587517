#pragma once

#include <QString>
#include <functional>
#include <optional>

// The program's open and save dialogs go through here; tests answer them.
struct FileDialogRequest
{
    enum class Kind
    {
        Open,
        Save
    };
    Kind kind = Kind::Open;
    QString caption;
    QString filter;        // as QFileDialog takes it: "参数文件 (*.qvr)"
    QString defaultSuffix; // without the dot
    QString suggestedName; // file name or path proposed
};

using FileDialogHandler = std::function<std::optional<QString>(const FileDialogRequest&)>;

// The chosen path, or nothing when the user cancels. Save dialogs ask before overwriting.
std::optional<QString> askFile(const FileDialogRequest& request);

FileDialogHandler setFileDialogHandler(FileDialogHandler handler);
