/*
 * Passes file questions to one replaceable handler; with none installed, askFile() answers as if
 * the user had cancelled.
 */
#include "shell/FileDialogs.h"

namespace {
FileDialogHandler& handler()
{
    static FileDialogHandler h;
    return h;
}
} // namespace

std::optional<QString> askFile(const FileDialogRequest& request)
{
    if (handler())
        return handler()(request);
    return std::nullopt;
}

FileDialogHandler setFileDialogHandler(FileDialogHandler h)
{
    FileDialogHandler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}
