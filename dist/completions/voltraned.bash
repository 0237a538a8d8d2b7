# bash completion for voltraned: its options and the settings pre-load file.
_voltraned()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    if [[ ${prev^^} == /LOADFILE ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -W '/LOADFILE --help --version' -- "$cur"))
}
complete -F _voltraned voltraned
