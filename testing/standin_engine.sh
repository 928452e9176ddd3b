#!/bin/sh
# A stand-in for the Orvandis engine in demos: says how it was started, then runs until told to quit.
echo "$(date +%T) engine started: $* (in $(pwd), pid $$)" >> "${ORVNT_DEMO_LOG:-/dev/null}"
trap 'echo "$(date +%T) engine quits (pid $$)" >> "${ORVNT_DEMO_LOG:-/dev/null}"; exit 0' TERM
while :; do sleep 1; done
