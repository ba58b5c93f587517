/*
 * Decides the interface language and loads its texts. resolveAtStartup() has to run before
 * loadResources(), which goes by the LanguageId it sets. The two switch commands leave LanguageId
 * alone and write only the setting, so the running program keeps its language.
 */
#include "shell/Language.h"

#include "shell/AppGlobals.h"
#include "shell/EnvSettings.h"
#include "shell/Messages.h"

#include <QCoreApplication>
#include <QTranslator>

namespace Language {

namespace {
// The language commands report a saved choice, so a failed write must be told instead.
bool store(const char* value)
{
    // On false the user has already been told, so callers just return without a message of their
    // own.
    if (EnvSettings::write(EnvSettings::kLanguageType, value))
        return true;
    showMessage(QCoreApplication::translate("Language", "无法写入设置文件:") + '\n' +
                    EnvSettings::filePath(),
                QCoreApplication::translate("Language", "切换语言"), MsgIcon::Warning);
    return false;
}
} // namespace

void resolveAtStartup()
{
    // A missing entry reads as "9", English. Text that is no number gives 0, which loadResources()
    // treats like any language other than Chinese.
    LanguageId = uint16_t(EnvSettings::readNumber(EnvSettings::kLanguageType));
    // System 9 with a stored 4 asks the question; system 4 with a stored 9 does not. Answering No
    // changes nothing, so the question comes back at the next start.
    if (primarySystemLanguage() == kLanguageEnglish && LanguageId != kLanguageEnglish) {
        const auto answer = showMessage(
            "To detect the system does not support Chinese, whether to switch to English "
            "version?",
            {}, MsgIcon::Question, MsgButtons::YesNo);
        if (answer == MsgResult::Yes) {
            LanguageId = kLanguageEnglish;
            EnvSettings::write(EnvSettings::kLanguageType, "9");
        }
    }
}

QString englishResourcePath()
{
    return programFolder() + "/EnglishRS.qm";
}

std::unique_ptr<QTranslator> loadResources()
{
    // The translatable texts in the source are Chinese already, so this language needs no
    // translator.
    if (LanguageId == kLanguageChinese)
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(englishResourcePath())) {
        showMessage("Unable to load resource DLL!\n\rUse self-resource!");
        return nullptr;
    }
    // Installing does not transfer ownership: the caller must hold the returned pointer for as
    // long as English texts are wanted, since destroying a translator also removes it.
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

void switchToChinese()
{
    if (LanguageId == kLanguageChinese) {
        showMessage(QCoreApplication::translate("Language", "当前即是，无需切换!"),
                    QCoreApplication::translate("Language", "切换语言"));
        return;
    }
    // A Chinese system saves the choice straight away; on others the user must confirm first, as
    // the texts may not display properly.
    if (primarySystemLanguage() == kLanguageChinese) {
        if (!store("4"))
            return;
        showMessage(
            QCoreApplication::translate("Language", "已保存选择语言,请重新登陆软件,切换语言!"),
            QCoreApplication::translate("Language", "切换语言"));
        return;
    }
    if (showMessage("This operating system don't support Simplified Chinese,continue ?", "Language",
                    MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes) {
        EnvSettings::write(EnvSettings::kLanguageType, "4");
        showMessage("Forced switch to nonsupport language, the user interface display messy "
                    "code!!!",
                    "Switch Language", MsgIcon::Warning);
    }
}

void switchToEnglish()
{
    // Written even when English is running: an earlier switch to Chinese in the same session may
    // have stored 4 while LanguageId is still 9.
    if (!store("9"))
        return;
    showMessage(
        LanguageId == kLanguageEnglish
            ? QCoreApplication::translate("Language", "当前即是，无需切换!")
            : QCoreApplication::translate("Language", "已保存选择语言,请重新登陆软件,切换语言!"),
        QCoreApplication::translate("Language", "切换语言"));
}

} // namespace Language
