#pragma once
#include <QByteArray>
#include <QString>

namespace Tembra {

// Checks an RSA signature (PKCS#1 v1.5 with SHA-256) over data with a public
// key given as the hexadecimal text of its DER SubjectPublicKeyInfo. Keys that
// are not RSA or are shorter than 2048 bits are refused.
bool VerifyFeedSignature(const QByteArray& data, const QByteArray& signature, const QString& publicKeyHex, QString* why = nullptr);

// The bits of an RSA public key in that form, 0 when it does not read.
int PublicKeyBits(const QString& publicKeyHex);

} // namespace Tembra
