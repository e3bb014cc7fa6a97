# Runs after JUCE has written the LV2 bundle's description (cmake -P, with BUNDLE, MINOR and
# MICRO set). It mends what JUCE 7.0.5's generator writes and hosts misread:
# - the maker's address is written bare, so RDF readers take it for a path inside the bundle;
#   it becomes a mailto address (the VST3's e-mail field keeps the bare address);
# - the version is written only into dsp.ttl, where a host that reads the manifest alone to
#   pick the newest bundle does not find it; the manifest gets it too;
# - each program becomes a preset whose state is only the program's number, and loading the one
#   program changes nothing, so a host's preset menu would offer a "Default" that leaves every
#   value as it was: the programs' presets are taken out.
# Editing twice changes nothing.

file(READ "${BUNDLE}/dsp.ttl" dsp)
string(REGEX REPLACE "foaf:mbox <([^:>]+@[^>]+)>" "foaf:mbox <mailto:\\1>" dsp "${dsp}")
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

file(READ "${BUNDLE}/manifest.ttl" manifest)
if(NOT manifest MATCHES "lv2:minorVersion")
    string(REGEX REPLACE "(\ta lv2:Plugin ;\n)" "\\1\tlv2:minorVersion ${MINOR} ;\n\tlv2:microVersion ${MICRO} ;\n" manifest "${manifest}")
endif()
string(REGEX REPLACE "<[^>\n]*>\n\ta pset:Preset ;\n\tlv2:appliesTo <[^>\n]*> ;\n\trdfs:label \"[^\"\n]*\" ;\n\tstate:state \\[ <[^>\n]*> \"[0-9]+\"\\^\\^xsd:int ; \\] \\.\n\n?"
       "" manifest "${manifest}")
file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
