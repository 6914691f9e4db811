#include "update/TembraLocale.h"
#include "report/texts/ReportTexts.h"

namespace TembraLocale {

namespace {
QString lookup(const char* name, const QString& text, const QString& language)
{
    return reporttexts::GetLocalizedString(QStringLiteral("TembraLocale.") + QLatin1String(name), text, language);
}
} // namespace

QString kBadDownloadMessage(const QString& language)
{
    static const QString text = QStringLiteral("The downloaded file appears to be corrupted.");
    return lookup("kBadDownloadMessage", text, language);
}

QString kBinaryInfoInvalidReason(const QString& language)
{
    static const QString text = QStringLiteral("Binary information is not valid");
    return lookup("kBinaryInfoInvalidReason", text, language);
}

QString kCancelButton(const QString& language)
{
    static const QString text = QStringLiteral("&Cancel");
    return lookup("kCancelButton", text, language);
}

QString kCannotSkipVersionsMessage(const QString& language)
{
    static const QString text = QStringLiteral("You cannot skip versions until you have updated to version <<Version>> or beyond.");
    return lookup("kCannotSkipVersionsMessage", text, language);
}

QString kDownloadingMessage(const QString& language)
{
    static const QString text = QStringLiteral("Downloading...");
    return lookup("kDownloadingMessage", text, language);
}

QString kDryRunMessage(const QString& language)
{
    static const QString text = QStringLiteral("(Dry run, not really installing)");
    return lookup("kDryRunMessage", text, language);
}

QString kErrorBadUpdateData(const QString& language)
{
    static const QString text = QStringLiteral("The update data cannot be read.");
    return lookup("kErrorBadUpdateData", text, language);
}

QString kErrorIncorrectPacketMarker(const QString& language)
{
    static const QString text = QStringLiteral("The update packet signature marker was incorrect.");
    return lookup("kErrorIncorrectPacketMarker", text, language);
}

QString kErrorIncorrectPacketSignature(const QString& language)
{
    static const QString text = QStringLiteral("The RSA signature of the update packet cannot be verified.");
    return lookup("kErrorIncorrectPacketSignature", text, language);
}

QString kErrorNoUpdateData(const QString& language)
{
    static const QString text = QStringLiteral("No update data was available.");
    return lookup("kErrorNoUpdateData", text, language);
}

QString kErrorOccurredMessage(const QString& language)
{
    static const QString text = QStringLiteral("An error has occurred. Would you like to try again now or later?");
    return lookup("kErrorOccurredMessage", text, language);
}

QString kGenericErrorMessage(const QString& language)
{
    static const QString text = QStringLiteral("An error has occurred.");
    return lookup("kGenericErrorMessage", text, language);
}

QString kInstallButton(const QString& language)
{
    static const QString text = QStringLiteral("Install Update");
    return lookup("kInstallButton", text, language);
}

QString kLaterButton(const QString& language)
{
    static const QString text = QStringLiteral("Later");
    return lookup("kLaterButton", text, language);
}

QString kMainNotice(const QString& language)
{
    static const QString text = QStringLiteral("A new version of <<AppName>> is available!");
    return lookup("kMainNotice", text, language);
}

QString kMissingAppNameReason(const QString& language)
{
    static const QString text = QStringLiteral("Missing app name");
    return lookup("kMissingAppNameReason", text, language);
}

QString kMissingReason(const QString& language)
{
    static const QString text = QStringLiteral("Missing");
    return lookup("kMissingReason", text, language);
}

QString kNoUpdateInfoMessage(const QString& language)
{
    static const QString text = QStringLiteral("NO UPDATE INFORMATION");
    return lookup("kNoUpdateInfoMessage", text, language);
}

QString kPaymentRequiredMessage(const QString& language)
{
    static const QString text = QStringLiteral("This update is not free and will require payment. Proceed anyway?");
    return lookup("kPaymentRequiredMessage", text, language);
}

QString kProceedButton(const QString& language)
{
    static const QString text = QStringLiteral("Proceed");
    return lookup("kProceedButton", text, language);
}

QString kProcessingFileMessage(const QString& language)
{
    static const QString text = QStringLiteral("Processing file...");
    return lookup("kProcessingFileMessage", text, language);
}

QString kQuitButton(const QString& language)
{
    static const QString text = QStringLiteral("Quit && Install");
    return lookup("kQuitButton", text, language);
}

QString kReadyMessage(const QString& language)
{
    static const QString text = QStringLiteral("Ready to install");
    return lookup("kReadyMessage", text, language);
}

QString kReleaseNotesLabel(const QString& language)
{
    static const QString text = QStringLiteral("Release Notes:");
    return lookup("kReleaseNotesLabel", text, language);
}

QString kRemindMeLaterButton(const QString& language)
{
    static const QString text = QStringLiteral("Remind Me Later");
    return lookup("kRemindMeLaterButton", text, language);
}

QString kSecondaryNoticeMultiple(const QString& language)
{
    static const QString text = QStringLiteral("You have version <<ThisVersion>> and there are multiple updates available. Install one?");
    return lookup("kSecondaryNoticeMultiple", text, language);
}

QString kSecondaryNoticeOne(const QString& language)
{
    static const QString text = QStringLiteral("You have version <<ThisVersion>>. Would you like to install version <<NewVersion>>?");
    return lookup("kSecondaryNoticeOne", text, language);
}

QString kSkipVersionButton(const QString& language)
{
    static const QString text = QStringLiteral("Skip Version");
    return lookup("kSkipVersionButton", text, language);
}

QString kStopButton(const QString& language)
{
    static const QString text = QStringLiteral("Stop");
    return lookup("kStopButton", text, language);
}

QString kThisApplication(const QString& language)
{
    static const QString text = QStringLiteral("this application");
    return lookup("kThisApplication", text, language);
}

QString kTimedOutMessage(const QString& language)
{
    static const QString text = QStringLiteral("The operation has timed out.");
    return lookup("kTimedOutMessage", text, language);
}

QString kTryAgainButton(const QString& language)
{
    static const QString text = QStringLiteral("Try Again");
    return lookup("kTryAgainButton", text, language);
}

QString kTryLaterButton(const QString& language)
{
    static const QString text = QStringLiteral("Try Later");
    return lookup("kTryLaterButton", text, language);
}

QString kVersionMustBeInFormReason(const QString& language)
{
    static const QString text = QStringLiteral("Version must be in one of these forms");
    return lookup("kVersionMustBeInFormReason", text, language);
}

QString kVersionsLabel(const QString& language)
{
    static const QString text = QStringLiteral("Available Versions:");
    return lookup("kVersionsLabel", text, language);
}

QString kWindowTitle(const QString& language)
{
    static const QString text = QStringLiteral("Update Available");
    return lookup("kWindowTitle", text, language);
}

QString kChoose64bitMessage(const QString& language)
{
    static const QString text = QStringLiteral("The update is only available as 64-bit. Proceed?");
    return lookup("kChoose64bitMessage", text, language);
}

QString kChooseBetweenBitsMessage(const QString& language)
{
    static const QString text = QStringLiteral("This update is also available as 64-bit. Which would you prefer?");
    return lookup("kChooseBetweenBitsMessage", text, language);
}

QString kCurrenlyUsing32bitMessage(const QString& language)
{
    static const QString text = QStringLiteral("You are currently using the 32-bit version.");
    return lookup("kCurrenlyUsing32bitMessage", text, language);
}

QString kExplain64bitMessage(const QString& language)
{
    static const QString text = QStringLiteral("Your system may not be able to run the 64-bit version. If you\u2019re not sure, do not select it.");
    return lookup("kExplain64bitMessage", text, language);
}

QString kUse32bitLabel(const QString& language)
{
    static const QString text = QStringLiteral("Stay With 32-bit");
    return lookup("kUse32bitLabel", text, language);
}

QString kUse64bitLabel(const QString& language)
{
    static const QString text = QStringLiteral("Switch To 64-bit");
    return lookup("kUse64bitLabel", text, language);
}

std::vector<std::pair<QString, QString (*)(const QString&)>> All()
{
    return {
        {QStringLiteral("kBadDownloadMessage"), &kBadDownloadMessage},
        {QStringLiteral("kBinaryInfoInvalidReason"), &kBinaryInfoInvalidReason},
        {QStringLiteral("kCancelButton"), &kCancelButton},
        {QStringLiteral("kCannotSkipVersionsMessage"), &kCannotSkipVersionsMessage},
        {QStringLiteral("kDownloadingMessage"), &kDownloadingMessage},
        {QStringLiteral("kDryRunMessage"), &kDryRunMessage},
        {QStringLiteral("kErrorBadUpdateData"), &kErrorBadUpdateData},
        {QStringLiteral("kErrorIncorrectPacketMarker"), &kErrorIncorrectPacketMarker},
        {QStringLiteral("kErrorIncorrectPacketSignature"), &kErrorIncorrectPacketSignature},
        {QStringLiteral("kErrorNoUpdateData"), &kErrorNoUpdateData},
        {QStringLiteral("kErrorOccurredMessage"), &kErrorOccurredMessage},
        {QStringLiteral("kGenericErrorMessage"), &kGenericErrorMessage},
        {QStringLiteral("kInstallButton"), &kInstallButton},
        {QStringLiteral("kLaterButton"), &kLaterButton},
        {QStringLiteral("kMainNotice"), &kMainNotice},
        {QStringLiteral("kMissingAppNameReason"), &kMissingAppNameReason},
        {QStringLiteral("kMissingReason"), &kMissingReason},
        {QStringLiteral("kNoUpdateInfoMessage"), &kNoUpdateInfoMessage},
        {QStringLiteral("kPaymentRequiredMessage"), &kPaymentRequiredMessage},
        {QStringLiteral("kProceedButton"), &kProceedButton},
        {QStringLiteral("kProcessingFileMessage"), &kProcessingFileMessage},
        {QStringLiteral("kQuitButton"), &kQuitButton},
        {QStringLiteral("kReadyMessage"), &kReadyMessage},
        {QStringLiteral("kReleaseNotesLabel"), &kReleaseNotesLabel},
        {QStringLiteral("kRemindMeLaterButton"), &kRemindMeLaterButton},
        {QStringLiteral("kSecondaryNoticeMultiple"), &kSecondaryNoticeMultiple},
        {QStringLiteral("kSecondaryNoticeOne"), &kSecondaryNoticeOne},
        {QStringLiteral("kSkipVersionButton"), &kSkipVersionButton},
        {QStringLiteral("kStopButton"), &kStopButton},
        {QStringLiteral("kThisApplication"), &kThisApplication},
        {QStringLiteral("kTimedOutMessage"), &kTimedOutMessage},
        {QStringLiteral("kTryAgainButton"), &kTryAgainButton},
        {QStringLiteral("kTryLaterButton"), &kTryLaterButton},
        {QStringLiteral("kVersionMustBeInFormReason"), &kVersionMustBeInFormReason},
        {QStringLiteral("kVersionsLabel"), &kVersionsLabel},
        {QStringLiteral("kWindowTitle"), &kWindowTitle},
        {QStringLiteral("kChoose64bitMessage"), &kChoose64bitMessage},
        {QStringLiteral("kChooseBetweenBitsMessage"), &kChooseBetweenBitsMessage},
        {QStringLiteral("kCurrenlyUsing32bitMessage"), &kCurrenlyUsing32bitMessage},
        {QStringLiteral("kExplain64bitMessage"), &kExplain64bitMessage},
        {QStringLiteral("kUse32bitLabel"), &kUse32bitLabel},
        {QStringLiteral("kUse64bitLabel"), &kUse64bitLabel},
    };
}

} // namespace TembraLocale
