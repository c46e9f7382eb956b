#pragma once
// The one way to reach a path below a held root (a drive, a card, a tidied folder): every part of
// the path is looked up beneath the root and no link is followed, neither at a folder on the way
// nor at the last name. Files on a drive or a card were not all made by the user: a folder there
// that is a link would lead a write, a delete or a read anywhere on the computer.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace vessik {

/// Opens rel beneath the folder held by root (a handle, O_PATH will do) with flags (O_CLOEXEC
/// and O_NOFOLLOW are added), mode for a file O_CREAT makes. rel must be relative with no "" nor
/// "." nor ".." part (EXDEV otherwise); "" or "." opens the root itself. No link is followed on
/// the way or at the end: ELOOP when one is met (linkOnTheWay tells which), also for flags with
/// O_PATH, which would otherwise hold the link itself. Returns the open handle, or -1 with errno
/// set.
int openBeneath(int root, std::string_view rel, int flags, mode_t mode = 0);

/// The folder rel beneath root (rules as openBeneath) held open (O_PATH | O_DIRECTORY), each
/// missing folder on the way made first (mkdirat, mode 0755). -1 with errno set: ELOOP when a part
/// is a link, ENOTDIR when one is something else than a folder, the making's own error.
int makeFoldersBeneath(int root, std::string_view rel);

/// The leading parts of rel beneath root up to the first that is a link ("A/2026" for
/// "A/2026/05/x.jpg" when A/2026 is one); "" when none is (or the walk stops at something missing
/// first). For the words of a refusal after ELOOP: the link itself is never followed.
std::string linkOnTheWay(int root, std::string_view rel);

/// The words a writer refuses a link with: "<link> on <place> is a link; Vessik writes only into
/// real folders on a drive", link as shown to the user (below the place), place the drive's name.
std::string linkRefusal(const std::filesystem::path& link, std::string_view place);

/// A link met beneath a root where a real folder (or file) must be: what() is plain, path1() the
/// link as shown (the root's path joined with link), code() ELOOP.
class LinkOnTheWay : public std::filesystem::filesystem_error {
 public:
  LinkOnTheWay(const std::filesystem::path& root, std::filesystem::path link);
  /// The link's path below the root ("A/2026"), for linkRefusal.
  const std::filesystem::path& link() const { return link_; }

 private:
  std::filesystem::path link_;
};

/// Tests walk the path part by part as where the kernel refuses the one-call lookup (a seccomp
/// filter, an old kernel); false restores the normal choice.
void walkBeneathByPartsForTests(bool byParts);

}  // namespace vessik
