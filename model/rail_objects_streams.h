// Streams of railway objects: the classes a reader of branch, route, session
// and result streams knows.
//
// A branch line and its subtree, or one block result with its measurements,
// are written and read with the component streams of
// platform/component_stream.h: the binary form in database blobs, the text
// form in files (TRailObject::SaveToFile, TBranchLine::SaveToFile).
#pragma once

namespace orb {

// Registers the classes of railway-object streams by their names (TBranchLine,
// TStation, ... TBranchNode) with the component stream's class registry, so
// that a reader can create them. Only these classes; safe to call any number
// of times and from any thread.
void RegisterRailObjectClasses();

}  // namespace orb
