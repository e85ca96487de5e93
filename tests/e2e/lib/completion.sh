# shellcheck shell=bash
# Completion as bash does it at the end of a command line, for the scripts that check the
# programs' bash completion (sourced inside the bash that has bash-completion loaded).

# complete_words FUNCTION WORDS...: the completion function run on the words, the last one
# being completed; prints "words => replies".
complete_words() {
    local function=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    echo "$* => ${COMPREPLY[*]}"
}
