#!/bin/sh
# The shared object exports the C interface and nothing else.
set -eu
expected="CloseMdb ConnectOracle DisConnectOracle ExportTable GetTableNameofMdb ImportAll ImportTable OpenMdb ShowMe TravikSetMessageBoxHandler TravikSetProgressHandler"
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "exported: $actual"
  echo "expected: $expected"
  exit 1
fi
