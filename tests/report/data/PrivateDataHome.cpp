#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The schema tests read report settings (the field order): they do so from a
// private data folder, never from the user's own, and do not depend on the
// user's data folder being there.
class PrivateDataHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        qputenv("XDG_DATA_HOME", m_dir->path().toUtf8());
    }
    void TearDown() override { m_dir.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

[[maybe_unused]] ::testing::Environment* const g_privateDataHome = ::testing::AddGlobalTestEnvironment(new PrivateDataHome);

} // namespace
