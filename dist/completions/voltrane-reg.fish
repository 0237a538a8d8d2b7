# fish completion for voltrane-reg: commands, options, and keys under the program's root,
# one level at a time, as the registry lists them.
function __voltrane_reg_keys
    set -l registry
    set -l tokens (commandline -opc)
    if set -l i (contains -i -- --registry $tokens)
        set registry --registry $tokens[(math $i + 1)]
    end
    set -l typed (commandline -ct)
    set -l parent ''
    if string match -q '*\\*' -- $typed
        set parent (string replace -r '\\\\[^\\\\]*$' '' -- $typed)
    end
    for child in (voltrane-reg $registry list "$parent" 2>/dev/null)
        if string match -q '*\\' -- $child
            set -l name (string replace -r '\\\\$' '' -- $child)
            if test -n "$parent"
                echo "$parent\\$name"
            else
                echo $name
            end
        end
    end
end

set -l commands list get set delete export import
complete -c voltrane-reg -f
complete -c voltrane-reg -l registry -r -F -d 'the registry file'
complete -c voltrane-reg -l help -d 'show the commands'
complete -c voltrane-reg -l version -d 'show the version'
complete -c voltrane-reg -n "not __fish_seen_subcommand_from $commands" -a "$commands"
complete -c voltrane-reg -n "__fish_seen_subcommand_from list get set delete export" -a '(__voltrane_reg_keys)'
complete -c voltrane-reg -n "__fish_seen_subcommand_from import export" -F
