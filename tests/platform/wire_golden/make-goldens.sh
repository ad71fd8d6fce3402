#!/bin/sh
# make-goldens.sh: encodes every text message of messages/ with protoc (Debian package
# protobuf-compiler) and the reference schema, into messages/<name>.bin. The message type is
# the file name up to its first "-" (SearchRequest-all.txtpb is a golden.SearchRequest).
# The goldens are checked in; run this after changing a text message or the schema.
set -eu
cd "$(dirname "$0")"
for t in messages/*.txtpb; do
  name=$(basename "$t" .txtpb)
  protoc --encode="golden.${name%%-*}" -I . reference.proto < "$t" > "messages/$name.bin"
done
