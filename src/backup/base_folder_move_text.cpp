/*
 * Turns the Result of a move into the text shown to the user, in Portuguese when `pt` is true and
 * in English otherwise. describe chooses by status: most statuses give one fixed sentence filled
 * with paths, reasons or counts, and a refusal goes through refusalText. A finished move carries
 * on below the switch, where the wording depends on whether its journal was refused, whether files
 * stayed behind and whether it was resumed. keptText and keptLines list the files that stayed,
 * with reasonText giving the cause of each. An empty string means there is nothing to tell. The
 * functions keep no state and change nothing.
 */
#include "backup/base_folder_move.h"

#include "backup/client_attachments.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace folvarin {

namespace {

// At most this many stayed files are named one by one; the rest are counted.
constexpr int kNamedFiles = 50;

// The number and its noun together, so callers insert the result as one piece. Only 1 is singular:
// 0 gives "0 files".
QString fileCount(int n, bool pt)
{
    if (pt)
        return n == 1 ? QStringLiteral("1 ficheiro") : QStringLiteral("%1 ficheiros").arg(n);
    return n == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(n);
}

QString reasonText(const UserFolderMove::Kept &k, bool pt)
{
    // There is no default case, which lets the compiler warn when a new reason has no text.
    // `failed` leaves the switch for the sentence below, the only one that shows `detail`.
    switch (k.why) {
    case UserFolderMove::KeptReason::nameTaken:
        return pt ? QStringLiteral("a nova pasta já tem um ficheiro com este nome")
                  : QStringLiteral("the new folder already has a file of this name");
    case UserFolderMove::KeptReason::notAFile:
        return pt ? QStringLiteral("não é um ficheiro comum") : QStringLiteral("not a regular file");
    case UserFolderMove::KeptReason::oldFolderLocked:
        return pt ? QStringLiteral("a pasta anterior não deixa retirá-lo")
                  : QStringLiteral("the previous folder does not let it be taken out");
    case UserFolderMove::KeptReason::changing:
        return pt ? QStringLiteral("mudou enquanto era copiado") : QStringLiteral("it changed while it was being copied");
    case UserFolderMove::KeptReason::unreadable:
        return pt ? QStringLiteral("não foi possível ler esta pasta") : QStringLiteral("this folder could not be read");
    case UserFolderMove::KeptReason::failed:
        break;
    }
    // The parentheses make arg() apply to both languages; without them it would bind to the
    // English text alone and the Portuguese one would show a bare "%1".
    return (pt ? QStringLiteral("não foi possível copiá-lo (%1)") : QStringLiteral("it could not be copied (%1)"))
        .arg(k.detail);
}

// Begins with a space because it is appended to a finished sentence. It fits only results that
// come before any file is moved.
QString nothingChanged(bool pt)
{
    return pt ? QStringLiteral(" A pasta base não mudou e nada foi movido.")
              : QStringLiteral(" The base folder did not change and nothing was moved.");
}

QString refusalText(const UserFolderMove::Outcome &o, bool pt)
{
    const QString path = QDir::toNativeSeparators(o.refusalPath);
    // What `refusalOther` holds depends on the refusal: a second folder for `nested`, a number of
    // bytes as text for `noRoom`. The converted form is therefore used only for `nested`.
    const QString other = QDir::toNativeSeparators(o.refusalOther);
    switch (o.refusal) {
    case UserFolderMove::Refusal::baseMissing:
        return (pt ? QStringLiteral("A pasta %1 não existe.") : QStringLiteral("The folder %1 does not exist.")).arg(path)
            + nothingChanged(pt);
    case UserFolderMove::Refusal::baseNotWritable:
        return (pt ? QStringLiteral("Não é possível criar as pastas dos anexos e das exportações em %1.")
                   : QStringLiteral("The attachment and export folders cannot be created in %1."))
                   .arg(path)
            + nothingChanged(pt);
    case UserFolderMove::Refusal::nested:
        // Both paths go into one arg() call, which fills the places in a single pass. With chained
        // calls, a first folder whose name contains "%2" would have the second path put inside it.
        return (pt ? QStringLiteral("A pasta escolhida (%1) e a pasta %2, que teria de mudar, ficam uma dentro da outra.")
                   : QStringLiteral("The chosen folder (%1) and the folder %2, which would have to move, lie inside each other."))
                   .arg(path, other)
            + nothingChanged(pt);
    case UserFolderMove::Refusal::noRoom:
        // Reads the raw `refusalOther` as a byte count and formats it as a size; text that is not
        // a number would count as 0.
        return (pt ? QStringLiteral("Não há espaço em %1: os ficheiros precisam de %2.")
                   : QStringLiteral("There is not enough room in %1: the files need %2."))
                   .arg(path, ClientAttachments::_fmtSize(o.refusalOther.toLongLong()))
            + nothingChanged(pt);
    case UserFolderMove::Refusal::none:
        break;
    }
    return {};
}

QString keptLines(const UserFolderMove::Outcome &o, bool pt)
{
    QStringList lines;
    // With 53 files kept, 50 are named and the last line says "… and 3 more."; with exactly 50
    // there is no such line.
    const int named = std::min<int>(int(o.kept.size()), kNamedFiles);
    for (int i = 0; i < named; ++i) {
        const UserFolderMove::Kept &k = o.kept[size_t(i)];
        lines << QDir::toNativeSeparators(k.path) + QStringLiteral(" — ") + reasonText(k, pt);
    }
    if (int(o.kept.size()) > named)
        lines << (pt ? QStringLiteral("… e mais %1.") : QStringLiteral("… and %1 more.")).arg(int(o.kept.size()) - named);
    return lines.join(QLatin1Char('\n'));
}

// The new base, what moved there and, one by one, the files that stayed and why.
QString keptText(const BaseFolderMove::Result &r, bool pt)
{
    const UserFolderMove::Outcome &o = r.outcome;
    const QString base = QDir::toNativeSeparators(r.newSetting.trimmed());
    // Callers come here only when `kept` is not empty, so the wording has a form for one file and
    // one for several, but none for zero.
    const int stayed = int(o.kept.size());
    QString text;
    if (pt) {
        text = QStringLiteral("A pasta base passou a ser %1").arg(base);
        // Portuguese needs its own case for one file because the verb changes with the number
        // ("passou", "passaram"). English "moved" does not, so there fileCount is enough.
        text += o.moved == 0 ? QStringLiteral(", mas nenhum ficheiro passou para lá. ")
            : o.moved == 1   ? QStringLiteral(" e 1 ficheiro passou para lá. ")
                             : QStringLiteral(" e %1 ficheiros passaram para lá. ").arg(o.moved);
        text += stayed == 1 ? QStringLiteral("Este ficheiro ficou na pasta anterior, onde continua:\n")
                            : QStringLiteral("Estes %1 ficheiros ficaram na pasta anterior, onde continuam:\n").arg(stayed);
    } else {
        text = QStringLiteral("The base folder is now %1").arg(base);
        text += o.moved == 0 ? QStringLiteral(", but no file moved there. ")
                             : QStringLiteral(" and %1 moved there. ").arg(fileCount(o.moved, false));
        // Ends with a line break so that the first file from keptLines starts on its own line.
        text += stayed == 1 ? QStringLiteral("This file stayed in the previous folder, where it still is:\n")
                            : QStringLiteral("These %1 files stayed in the previous folder, where they still are:\n").arg(stayed);
    }
    return text + keptLines(o, pt);
}

} // namespace

bool BaseFolderMove::isPlainSuccess(const BaseFolderMove::Result &r)
{
    // The number of files moved is not looked at: a change of base with no files to move is a
    // plain success too. One kept file or any error text makes it false.
    return r.status == BaseFolderMove::Status::moved && r.outcome.kept.empty() && r.outcome.error.isEmpty();
}

QString BaseFolderMove::busyText(bool pt)
{
    return pt ? QStringLiteral("Já está a decorrer uma mudança de pasta. A pasta base não mudou; tenta de novo quando terminar.")
              : QStringLiteral("A folder move is already running. The base folder did not change; try again when it has finished.");
}

QString BaseFolderMove::describe(const BaseFolderMove::Result &r, bool pt)
{
    const UserFolderMove::Outcome &o = r.outcome;
    // Put before the two closing texts for a finished move. The text for a refused journal has its
    // own opening, which already says that the interrupted move was finished.
    const QString resumed = r.resumed ? (pt ? QStringLiteral("A mudança de pasta interrompida foi concluída. ")
                                            : QStringLiteral("The interrupted folder move was finished. "))
                                      : QString();
    // Every status but `moved` returns from inside the switch, so the code after it can take for
    // granted that the setting names the new base.
    switch (r.status) {
    case BaseFolderMove::Status::nothingPending:
        return {};
    case BaseFolderMove::Status::busy:
        return busyText(pt);
    case BaseFolderMove::Status::refused:
        return refusalText(o, pt);
    // `detail` is a reason here and in `recordLost` and `notSaved`, and is shown as it stands. In
    // the waiting and wrong-folder cases it is a path, and so gets native separators.
    case BaseFolderMove::Status::notRecorded:
        return (pt ? QStringLiteral("Não foi possível registar a mudança de pasta (%1).")
                   : QStringLiteral("The folder move could not be recorded (%1)."))
                   .arg(r.detail)
            + nothingChanged(pt);
    case BaseFolderMove::Status::recordLost:
        return (pt ? QStringLiteral("Não foi possível concluir a mudança de pasta interrompida: o registo %1 não pode ser "
                                   "usado (%2). A pasta base continua a ser a anterior e nada foi mexido; os "
                                   "ficheiros que já tinham passado estão em %3.")
                  : QStringLiteral("The interrupted folder move could not be finished: its record %1 cannot be used "
                                   "(%2). The base folder is still the previous one and nothing was touched; the "
                                   "files that had already moved are in %3."))
                  .arg(QDir::toNativeSeparators(r.journalPath), r.detail, QDir::toNativeSeparators(r.place));
    case BaseFolderMove::Status::waitingForFolder:
        return (pt ? QStringLiteral("A mudança de pasta interrompida fica concluída quando a pasta %1 voltar a estar "
                                   "acessível. Até lá, a pasta base continua a ser a anterior. Em Backups, nas "
                                   "definições, podes indicar onde está agora essa pasta ou desistir da mudança.")
                  : QStringLiteral("The interrupted folder move will be finished once the folder %1 is back. Until "
                                   "then, the base folder is still the previous one. In Backups, under the settings, "
                                   "you can point the move to where that folder is now, or give it up."))
                  .arg(QDir::toNativeSeparators(r.detail));
    // The folder named is the one the earlier move waits for, taken from `detail`, not the base
    // the user has just tried to choose.
    case BaseFolderMove::Status::earlierWaiting:
        return (pt ? QStringLiteral("A pasta base não mudou: a mudança anterior, para %1, ainda não terminou porque essa "
                                   "pasta não está acessível. Indica onde está agora essa pasta ou desiste dessa "
                                   "mudança antes de escolher outra.")
                  : QStringLiteral("The base folder did not change: the earlier move, to %1, has not finished because "
                                   "that folder cannot be reached. Point it to where that folder is now, or give it "
                                   "up, before choosing another."))
                  .arg(QDir::toNativeSeparators(r.detail));
    case BaseFolderMove::Status::givenUp:
        return (pt ? QStringLiteral("Desististe da mudança para %1. A pasta base não mudou. Os ficheiros que já tinham "
                                   "passado ficam em %2 e a página de anexos mostra-os a partir de lá; nada foi apagado.")
                  : QStringLiteral("You gave up the move to %1. The base folder did not change. The files that had "
                                   "already moved stay in %2 and the attachments page lists them from there; nothing "
                                   "was deleted."))
                  .arg(QDir::toNativeSeparators(r.newSetting.trimmed()), QDir::toNativeSeparators(r.place));
    // Three folders are named: the one just chosen, the missing one the move made, and the parent
    // of `place`. With `place` at "/mnt/d/base" the user is told to find what stands for "/mnt/d",
    // because the made folder has to lie inside the folder chosen.
    case BaseFolderMove::Status::wrongPlace:
        return (pt ? QStringLiteral("A mudança não foi retomada em %1: não há lá a pasta %2 que a mudança criou. Escolhe a "
                                   "pasta que corresponde a %3 no sítio onde o disco está agora.")
                  : QStringLiteral("The move was not resumed in %1: it does not hold the folder %2 that the move made. "
                                   "Choose the folder that stands for %3 where the disk is now."))
                  .arg(QDir::toNativeSeparators(r.newSetting.trimmed()), QDir::toNativeSeparators(r.detail),
                       QDir::toNativeSeparators(QFileInfo(r.place).absolutePath()));
    // Unlike `wrongPlace`, the names were found but the folder is another one, so the text gives
    // the folder still waited for instead of a missing one.
    case BaseFolderMove::Status::notMadeFolder:
        return (pt ? QStringLiteral("Esta pasta não é a que a mudança criou: %1 tem pastas com os mesmos nomes, mas não as "
                                   "que a mudança fez, nem os ficheiros que já lá estão. Nada foi movido e a mudança "
                                   "continua à espera da pasta %2: indica onde está agora esse disco, ou desiste da mudança.")
                  : QStringLiteral("This is not the folder the move made: %1 holds folders of the same names, but not "
                                   "the ones the move made, nor the files already there. Nothing was moved and the move "
                                   "still waits for the folder %2: point to where that disk is now, or give the move up."))
                  .arg(QDir::toNativeSeparators(r.newSetting.trimmed()), QDir::toNativeSeparators(r.detail));
    case BaseFolderMove::Status::stopped:
        return (pt ? QStringLiteral("A mudança de pasta parou com %1 já na nova pasta. Fica concluída no próximo arranque; até "
                                   "lá, a pasta base continua a ser a anterior.")
                  : QStringLiteral("The folder move stopped with %1 already in the new folder. It is finished at the next "
                                   "start; until then, the base folder is still the previous one."))
                  .arg(fileCount(o.moved, pt));
    // The count opens the sentence, as in "3 files in the new folder". Files are placed before the
    // setting is written, so a failed write leaves them there with the old base still set.
    case BaseFolderMove::Status::notSaved:
        return (pt ? QStringLiteral("%1 na nova pasta, mas não foi possível guardar a nova pasta base (%2). Fica guardada no "
                                   "próximo arranque.")
                  : QStringLiteral("%1 in the new folder, but the new base folder could not be saved (%2). It is saved at "
                                   "the next start."))
                  .arg(fileCount(o.moved, pt), r.detail);
    case BaseFolderMove::Status::moved:
        break;
    }
    const QString base = QDir::toNativeSeparators(r.newSetting.trimmed());
    if (!r.journalRefused.isEmpty()) {
        // Finished without the journal's list: the files found now are counted; the others had moved before.
        const QString head = (pt ? QStringLiteral("A mudança de pasta interrompida foi concluída a partir das preferências do "
                                                  "programa: o ficheiro de registo %1 foi recusado (%2) e não foi usado. ")
                                 : QStringLiteral("The interrupted folder move was finished from the program's preferences: "
                                                  "the record file %1 was refused (%2) and not used. "))
                                 .arg(QDir::toNativeSeparators(r.journalPath), r.journalRefused);
        // `moved` counts this run alone. If 4 of 10 files had moved before the interruption, the
        // text says that 6 moved now and that the earlier ones are there too.
        if (o.kept.empty()) {
            // An empty new setting gives no folder to show, so the folder that holds the new
            // folders is named instead.
            const QString where = base.isEmpty() ? QDir::toNativeSeparators(r.place) : base;
            return head
                + (pt ? QStringLiteral("Os anexos e as exportações estão todos em %1: %2 agora, e os que já tinham "
                                       "passado antes da interrupção também lá estão.")
                          .arg(where, o.moved == 1 ? QStringLiteral("1 ficheiro passou")
                                                   : QStringLiteral("%1 ficheiros passaram").arg(o.moved))
                      : QStringLiteral("Attachments and exports are all in %1: %2 moved now, and those that had moved "
                                       "before the interruption are there too.")
                          .arg(where, fileCount(o.moved, false)));
        }
        return head + keptText(r, pt);
    }
    if (o.kept.empty()) {
        // A fresh move that found no files has nothing to report, although the base did change. A
        // resumed one is still announced, with "0 files", because the user may have been told that
        // it was waiting or had stopped.
        if (o.moved == 0 && !r.resumed)
            return {};
        return resumed
            + (pt ? QStringLiteral("Os anexos e as exportações passaram para a nova pasta: %1.")
                  : QStringLiteral("Attachments and exports moved to the new folder: %1."))
                  .arg(fileCount(o.moved, pt));
    }
    // `resumed` is empty for a move that ran in one go, which leaves the text of keptText alone.
    return resumed + keptText(r, pt);
}

} // namespace folvarin
