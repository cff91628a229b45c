// A language file's bytes through the language manager: the scan of the folder that names the
// file, the load of the language it names, lookups, and the menu item that chooses it.

#include "FuzzCheck.h"
#include "Options.h"
#include "TLanguageManager.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

// Records what the manager puts into the menu, so that the result of SetLang can be checked
// without a window.
class RecordedMenu : public LanguageMenu {
public:
  void Clear() override { captions.clear(); }
  void AddItem(const QString &caption, bool checked) override {
    captions << caption;
    checkedCount += checked ? 1 : 0;
  }
  QStringList captions;
  int checkedCount = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  // One folder serves the whole run. Each input overwrites the same file, which keeps the count of
  // listed files at one.
  static const QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("fuzz.lng"));
  {
    // The scope closes the file, so its buffered bytes are on disk before the manager scans the
    // folder.
    QFile file(path);
    FuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the language file can be written");
    file.write(reinterpret_cast<const char *>(bytes), qint64(size));
  }

  TLanguageManager manager(folder.path());
  FuzzCheck(manager.FileList().size() == 1, "the folder's one file is listed");
  const QString name = manager.FileList().first();
  FuzzCheck(manager.Get(QStringLiteral("language"), QStringLiteral("?")) == QStringLiteral("?"),
            "no language is in use after the scan");
  FuzzCheck(manager.UseLanguage(name), "the file's own name chooses it");
  // For a file without this key, the check holds only if the scan falls back to the same default
  // name.
  FuzzCheck(manager.Get(QStringLiteral("language"), QStringLiteral("Русский")) == name,
            "the language in use has the name the scan gave it");
  // The results are dropped: these lookups, one with null strings, only have to survive whatever
  // was loaded.
  manager.Get(QStringLiteral("lmSelLang"), QStringLiteral("Язык интерфейса"));
  manager.Get(QString(), QString());

  RecordedMenu menu;
  FuzzCheck(manager.SetLang(nullptr, &menu, name), "the menu finds the language by its name");
  FuzzCheck(menu.captions.size() == 1 && menu.checkedCount == 1, "the menu offers the language, chosen");
  // Opt outlives each input, so a name left from before could pass the check without the click.
  Opt.Lang.clear();
  manager.ItemOnClick(menu.captions.first());
  FuzzCheck(Opt.Lang == name, "clicking the language's menu item names the language");
  return 0;
}
