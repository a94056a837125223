// Replacing a file's content so that the file is whole at every moment, even when the process is
// killed or the machine loses power part way: the new content is written to a temporary file
// beside the target, flushed to disk, renamed over the target, and the rename flushed with the
// folder. Every writer of the user's files and of the registry goes through here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kx {

// Makes `bytes` the content of `path`. A target that exists keeps its permission bits, owner
// and group (as far as the process may set them); a new one gets 0666 less the umask. A
// symbolic link stays a link: the file it leads to is replaced. Temporaries of this target left
// by earlier writers that were killed are removed first. False with a sentence for the user in
// `why` ("cannot write PATH: CAUSE"); the target is then as it was and no temporary is left.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* why);

// The same with the content written by `write` into the new file's descriptor as it is made,
// so that a large content need not lie in memory whole first: `write` answers 0, or the errno
// of its failure, which then fails the replacement as a failed write would. An exception it
// throws passes on, with the target as it was and no temporary left.
bool ReplaceFileBy(const std::string& path, const std::function<int(int fd)>& write,
                   std::string* why);

// Writes all of `bytes` to the descriptor, going on after interrupted and partial writes; 0 or
// the errno of the failure.
int WriteAll(int fd, std::string_view bytes);
// The same at `offset` of the file, leaving the descriptor's own position where it was.
int WriteAllAt(int fd, std::string_view bytes, uint64_t offset);

// Appends `bytes` to `path` (created when missing) in one write and flushes it to disk, so an
// entry is either whole in the file or absent. False with the reason in `why`.
bool AppendToFile(const std::string& path, std::string_view bytes, std::string* why);

// A write past the process's file-size limit then fails with EFBIG and is reported like any
// other write error, instead of the signal ending the process. Called by the functions above;
// programs call it at start so that every writer is covered.
void IgnoreFileSizeSignal();

// The file a path finally names: symbolic links followed (relative ones against their own
// folder), also when the last one leads nowhere yet. `path` itself when it is no link; empty
// when the links loop.
std::string ResolveLinks(const std::string& path);

// Temporary files ReplaceFile makes for `path` are named TemporaryPrefix(path) followed by six
// characters.
std::string TemporaryPrefix(const std::string& path);

} // namespace kx
