# bash completion for voltranectl: commands, options, and job names asked from the
# running scheduler (or read from the files).
_voltranectl()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local i command='' registry=() count=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --registry) registry=(--registry "${COMP_WORDS[i+1]}"); ((i++)) ;;
            -*) ;;
            *) if [[ -z $command ]]; then command=${COMP_WORDS[i]}; else ((count++)); fi ;;
        esac
    done
    if [[ $prev == --registry ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return
    fi
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W 'status list next run hold release reload history output check --registry --json --help --version' -- "$cur"))
        return
    fi
    case $command in
        history|output|run|hold|release)
            if [[ $cur == -* ]]; then
                case $command in
                    history) COMPREPLY=($(compgen -W '--limit' -- "$cur")) ;;
                    output) COMPREPLY=($(compgen -W '--run' -- "$cur")) ;;
                esac
                return
            fi
            [[ $prev == --limit || $prev == --run ]] && return
            ((count > 0)) && return
            # Names may hold blanks: each is offered quoted for the shell, matched
            # without regard to case as voltranectl matches them.
            local typed=${cur#[\"\']} name
            COMPREPLY=()
            while IFS= read -r name; do
                [[ ${name,,} == "${typed,,}"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
            done < <(voltranectl "${registry[@]}" list --names 2>/dev/null)
            ;;
        list) COMPREPLY=($(compgen -W '--all --names' -- "$cur")) ;;
        check) ((count == 0)) && COMPREPLY=($(compgen -f -- "$cur")) ;;
    esac
}
complete -F _voltranectl voltranectl
