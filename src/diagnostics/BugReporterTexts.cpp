#include "diagnostics/BugReporter.h"
#include "diagnostics/TextLookup.h"

#define KS_BUGREPORTER_TEXT(name, text)                                                                     \
    QString BugReporter::name(const QString& language)                                                     \
    {                                                                                                       \
        return diagnostics::localizedText(QStringLiteral("BugReporter." #name), QString::fromUtf8(text), language); \
    }

KS_BUGREPORTER_TEXT(kBugReporterTitle, "BugReporter")
KS_BUGREPORTER_TEXT(kCancel, "Cancel")
KS_BUGREPORTER_TEXT(kClassification, "Classification:")
KS_BUGREPORTER_TEXT(kClassificationApplicationFreezed, "Application frozen")
KS_BUGREPORTER_TEXT(kClassificationBug, "Bug")
KS_BUGREPORTER_TEXT(kClassificationCrash, "Crash")
KS_BUGREPORTER_TEXT(kClassificationDataLoss, "Donnée perdu")
KS_BUGREPORTER_TEXT(kClassificationFeatureOrder, "Feature Order")
KS_BUGREPORTER_TEXT(kClassificationFeatureRequest, "Feature Request")
KS_BUGREPORTER_TEXT(kClassificationImportantBug, "Important bug")
KS_BUGREPORTER_TEXT(kClassificationNotSet, "Not set")
KS_BUGREPORTER_TEXT(kClassificationPerformance, "Performance")
KS_BUGREPORTER_TEXT(kClassificationSecurityProblem, "Security problem")
KS_BUGREPORTER_TEXT(kClassificationUsability, "Usability")
KS_BUGREPORTER_TEXT(kClassificationUserInterface, "User interface")
KS_BUGREPORTER_TEXT(kClassificationWish, "Wish")
KS_BUGREPORTER_TEXT(kCompanyLabel, "Your Company:")
KS_BUGREPORTER_TEXT(kComputer, "Your Computer:")
KS_BUGREPORTER_TEXT(kContinueExplanation, "If you continue the application may not work correctly as the current state may be undefined.")
KS_BUGREPORTER_TEXT(kContinueLabel, "Continue")
KS_BUGREPORTER_TEXT(kContinueQuestion, "The application experienced an error. Do you want to quit or do you want to continue?")
KS_BUGREPORTER_TEXT(kDescription, "Description:")
KS_BUGREPORTER_TEXT(kEmailLabel, "Your email address:")
KS_BUGREPORTER_TEXT(kFailedToCreateTextFile, "Impossible de créé un fichier texte.")
KS_BUGREPORTER_TEXT(kFeatureRequest, "Feature request:")
KS_BUGREPORTER_TEXT(kFeatureRequestEmpty, "Please describe the feature you would like. An empty request is not sent.")
KS_BUGREPORTER_TEXT(kFileSaved, "The file was saved.\n\nPlease email it to %. Thank you.")
KS_BUGREPORTER_TEXT(kInternetTrouble, "There is a problem with the internet connection. You can now save the report and send it manually by email.")
KS_BUGREPORTER_TEXT(kNoBugReportAddress, "This build of the program has no address to send bug reports to. You can save the report and send it manually by email.")
KS_BUGREPORTER_TEXT(kNameLabel, "Your name:")
KS_BUGREPORTER_TEXT(kProblemDescription, "Problem Description:")
KS_BUGREPORTER_TEXT(kProduct, "Product:")
KS_BUGREPORTER_TEXT(kquitLabel, "Quit")
KS_BUGREPORTER_TEXT(kReasonBugReport, "Please enter your bug report in this form:")
KS_BUGREPORTER_TEXT(kReasonCrash, "This application crashed recently. You can send a bug report to us so we can fix it:")
KS_BUGREPORTER_TEXT(kReasonException, "This application has produced an error. Please fill this form so we can locate the bug and fix it: ")
KS_BUGREPORTER_TEXT(kReasonFeature, "We are happy to consider all feature requests. By submitting this form you agree that you are releasing all rights to the following feature request and placing it into the public domain.")
KS_BUGREPORTER_TEXT(kReproduce, "Steps to reproduce:")
KS_BUGREPORTER_TEXT(kSave, "Save...")
KS_BUGREPORTER_TEXT(kSend, "Send")
KS_BUGREPORTER_TEXT(kShowdetails, "Show details")
KS_BUGREPORTER_TEXT(kSubject, "Short description:")
KS_BUGREPORTER_TEXT(kTabPanelApplicationDetails, "Application details")
KS_BUGREPORTER_TEXT(kTabPanelDescription, "Description")
KS_BUGREPORTER_TEXT(kTabPanelYourDetails, "Your details")

namespace BugReporterConfiguration {
QString QueryApplicationState()
{
    return QStringLiteral("-not used-");
}
} // namespace BugReporterConfiguration
