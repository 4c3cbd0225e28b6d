#pragma once

// The translation catalogue: every text the player sees, one row per text in the order key, zh-CN,
// zh-TW, ja, en. A locale that lacks a text writes nullptr there and shows the zh-CN text. Values joined
// into a text stand as {name} placeholders (fillText replaces them).

// Section `app`.
#define TH_TEXTS_APP(X) \
    X(subtitle, "乱世群雄 逐鹿中原", "亂世群雄 逐鹿中原", "乱世の群雄 天下を争う", "Warlords of a Fallen Dynasty") \

// Section `common`.
#define TH_TEXTS_COMMON(X) \
    X(standby, "待命中", "待命中", "待機中", "Standby") \
    X(onExpedition, "出征中", "出征中", "出征中", "On Expedition") \
    X(civilAffairs, "执行内政", "執行內政", "内政中", "Civil Affairs") \
    X(closeButtonTooltip, "关闭", "關閉", "閉じる", "Close") \
    X(cancelButtonOfTheConfirmation, "取消", "取消", "キャンセル", "Cancel") \
    X(cancelButtonOfTheConfirmationSubDialogs, "取消", "取消", "キャンセル", "Cancel") \
    X(retireConfirmTitle, "卸甲归田", "卸甲歸田", "帰農", "Retire") \
    X(retireConfirmMessage, "{officer} 将返回首都", "{officer} 將返回首都", "{officer}は首都へ帰還します", "{officer} will return to the capital") \
    X(retireConfirmNotesHeading, "归田说明", "歸田說明", "帰農について", "Retirement Notes") \
    X(retireConfirmDisbandLine, "• 到达首都后解散军队，回归待命", "• 到達首都後解散軍隊，迴歸待命", "• 首都到着後、軍を解散し待機に戻る", "• Army will disband upon reaching capital") \
    X(retireConfirmRouteLine, "• 行军路线：{route}", "• 行軍路線：{route}", "• 行軍経路：{route}", "• March route: {route}") \
    X(retireConfirmCancelButton, "取消", "取消", "キャンセル", "Cancel") \
    X(retireConfirmOKButton, "确定", "確定", "確定", "OK") \
    X(exitConfirmExitTitle, "退出游戏", "退出遊戲", "ゲーム終了", "Exit Game") \
    X(exitConfirmExitQuestion, "确定要返回章节选择吗？", "確定要返回章節選擇嗎？", "章選択に戻りますか？", "Return to chapter selection?") \
    X(exitConfirmExitConfirmingButton, "退出", "退出", "終了", "Exit") \
    X(exitConfirmLoadTitle, "加载存档", "載入存檔", "セーブ読込", "Load Save") \
    X(exitConfirmLoadQuestion, "确定要加载存档吗？当前进度将会丢失。", "確定要載入存檔嗎？當前進度將會丟失。", "セーブデータを読み込みますか？現在の進行は失われます。", "Load this save? Current progress will be lost.") \
    X(exitConfirmLoadConfirmingButton, "加载", "載入", "読込", "Load") \
    X(exitConfirmCancelButton, "取消", "取消", "キャンセル", "Cancel") \
    X(windowCloseConfirmTitle, "退出游戏", "退出遊戲", "ゲーム終了", "Exit Game") \
    X(windowCloseConfirmQuestion, "您确定要退出游戏吗？", "您確定要退出遊戲嗎？", "本当に終了しますか？", "Are you sure you want to exit?") \
    X(windowCloseConfirmWarningLine, "未保存的游戏进度将会丢失", "未儲存的遊戲進度將會丟失", "未保存のデータは失われます", "Unsaved progress will be lost") \
    X(windowCloseConfirmContinueButton, "继续游戏", "繼續遊戲", "続ける", "Continue") \
    X(windowCloseConfirmDontSaveButton, "不保存", "不儲存", "保存しない", "Don't Save") \
    X(windowCloseConfirmSaveAndExitButton, "保存退出", "儲存退出", "保存して終了", "Save & Exit") \
    X(closeTooltipAndCancelButton, "取消", "取消", "キャンセル", "Cancel") \
    X(infoDialogOkButton, "确定", "確定", "確定", "OK") \
    X(languageNotSaved, "⚠️ 语言设置未能保存，仅在本次运行中有效", "⚠️ 語言設定未能儲存，僅在本次執行中有效", "⚠️ 言語設定を保存できませんでした。今回の起動中のみ有効です", "⚠️ The language could not be saved: it applies until the game is closed") \

// Section `title`.
#define TH_TEXTS_TITLE(X) \
    X(loading, "正在加载...", "正在載入...", "読み込み中...", "Loading...") \
    X(loadError, "资源加载失败", "資源載入失敗", "リソースの読み込みに失敗", "Failed to load resources") \
    X(retryButton, "重试", "重試", "再試行", "Retry") \
    X(newCampaignButton, "逐 鹿 天 下", "逐 鹿 天 下", "天 下 布 武", "New Campaign") \
    X(continueButton, "继 续 征 途", "繼 續 徵 途", "続 き か ら", "Continue") \
    X(continueButtonNoSaves, "尚 无 旧 业", "尚 無 舊 業", "データなし", "No Save Data") \
    X(noSaveFound, "没有找到存档", "沒有找到存檔", "セーブデータが見つかりません", "No save found") \
    X(loadingSave, "正在加载存档...", "正在載入存檔...", "セーブデータを読み込み中...", "Loading save...") \
    X(saveReadFailure, "读取存档失败", "讀取存檔失敗", "セーブデータの読み込みに失敗", "Failed to load save") \
    X(loadingMessage, "正在加载存档...", "正在載入存檔...", "セーブデータを読み込み中...", "Loading save...") \

// Section `scenario`.
#define TH_TEXTS_SCENARIO(X) \
    X(yearLine, "公元 {value} 年", "公元 {value} 年", "西暦 {value} 年", "{value} AD") \
    X(chapterStory1, "建安元年，吕布殒命白门楼。曹操挟天子以令诸侯，袁绍虎踞河北，孙策初定江东，刘备寄身徐州。群雄逐鹿，天下三分之势初现端倪。", "建安元年，呂布殞命白門樓。曹操挾天子以令諸侯，袁紹虎踞河北，孫策初定江東，劉備寄身徐州。群雄逐鹿，天下三分之勢初現端倪。", "建安元年、呂布は白門楼にて命を落とす。曹操は天子を擁して諸侯に号令し、袁紹は河北に雄踞、孫策は江東を平定し、劉備は徐州に身を寄せる。群雄割拠、天下三分の兆しが現れ始める。", "In the first year of Jian'an, Lü Bu met his end at White Gate Tower. Cao Cao held the Emperor hostage to command the lords, Yuan Shao dominated the north, Sun Ce had just pacified Jiangdong, and Liu Bei took refuge in Xuzhou. Warlords vied for supremacy as the seeds of a three-way division began to sprout.") \
    X(chapterStory2, "建安十三年，曹操率八十万大军南征，刘备败走长阪。孙刘联军于赤壁以火攻大破曹军，奠定三分天下之格局。", "建安十三年，曹操率八十萬大軍南征，劉備敗走長阪。孫劉聯軍於赤壁以火攻大破曹軍，奠定三分天下之格局。", "建安十三年、曹操は八十万の大軍を率いて南征し、劉備は長坂にて敗走。孫劉連合軍は赤壁にて火攻めで曹軍を大破し、三国鼎立の基盤を築く。", "In the thirteenth year of Jian'an, Cao Cao led 800,000 troops southward while Liu Bei fled in defeat at Changban. The allied forces of Sun and Liu shattered Cao's army with fire at the Battle of Red Cliffs, establishing the foundation for the Three Kingdoms.") \
    X(chapterStory3, "建安十七年，刘备受邀入蜀，暗怀夺取益州之志。曹操一统北方，孙权坐镇江东，三方角力进入白热化阶段。", "建安十七年，劉備受邀入蜀，暗懷奪取益州之志。曹操一統北方，孫權坐鎮江東，三方角力進入白熱化階段。", "建安十七年、劉備は蜀に招かれ、密かに益州奪取の志を抱く。曹操は北方を統一し、孫権は江東に座す。三者の角逐は白熱化の段階に入る。", "In the seventeenth year of Jian'an, Liu Bei was invited into Shu, secretly harboring ambitions to seize Yi Province. Cao Cao unified the north, Sun Quan held firm in Jiangdong, and the three-way struggle intensified.") \
    X(chapterStory4, "建兴三年，先主驾崩，后主刘禅继位。诸葛亮受托孤之重，南征孟获、北伐中原，鞠躬尽瘁以续汉室。", "建興三年，先主駕崩，後主劉禪繼位。諸葛亮受託孤之重，南征孟獲、北伐中原，鞠躬盡瘁以續漢室。", "建興三年、先主崩御し、後主劉禅が即位。諸葛亮は託孤の重責を担い、南は孟獲を征し、北は中原に出師し、鞠躬尽瘁して漢室の存続に尽くす。", "In the third year of Jianxing, the late Emperor passed away and Liu Shan ascended the throne. Zhuge Liang, entrusted with the care of the young ruler, campaigned south against Meng Huo and north against Wei, devoting himself utterly to preserving the Han legacy.") \
    X(largeTitle, "Tarnhollow", "Tarnhollow", "Tarnhollow", "Tarnhollow") \
    X(lineUnderTheTitle, "请选择章节", "請選擇章節", "章を選択", "Select Chapter") \
    X(loadingView, "正在加载章节数据...", "正在載入章節資料...", "章データを読み込み中...", "Loading chapters...") \
    X(emptyView, "没有找到章节数据", "沒有找到章節資料", "章データが見つかりません", "No chapters found") \
    X(errorView, "加载章节失败: {error}", "加载章节失败: {error}", "加载章节失败: {error}", "加载章节失败: {error}") \
    X(errorViewButton, "重试", "重試", "再試行", "Retry") \
    X(musicToggleTooltipMusicOn, "关闭背景音乐", "關閉背景音樂", "BGMオフ", "Mute BGM") \
    X(musicToggleTooltipMusicOff, "开启背景音乐", "開啟背景音樂", "BGMオン", "Unmute BGM") \
    X(eraLine, "公元 {year} 年", "公元 {year} 年", "西暦 {year} 年", "{year} AD") \
    X(factionChip, "{count} 势力", "{count} 勢力", "{count} 勢力", "{count} Factions") \
    X(cityChip, "{count} 城池", "{count} 據點", "{count} 拠点", "{count} Cities") \
    X(cityChipOne, "{count} 城池", "{count} 據點", "{count} 拠点", "{count} City") \

// Section `situationIntro`.
#define TH_TEXTS_SITUATION_INTRO(X) \
    X(skipButton, "跳过", "跳過", "スキップ", "Skip") \
    X(chapterLabel, "第{value}章", "第{value}章", "第{value}章", "Chapter {value}") \
    X(chapterText1, "建安元年。汉室倾颓，董卓之乱以后，朝廷号令不出宫门，四方州郡各拥兵马，群雄并起。\n\n曹操迎天子于许县，奉天子以令不臣，号令诸侯皆出其门。\n\n袁绍雄踞河北，带甲百万，虎视中原；孙策渡江东进，席卷江东六郡。\n\n刘表坐镇荆州，静观天下之变；刘备辗转流离，寄身徐州，以待时机。\n\n天下之分合，正在此时。", "建安元年。漢室傾頹，董卓之亂以後，朝廷號令不出宮門，四方州郡各擁兵馬，群雄並起。\n\n曹操迎天子於許縣，奉天子以令不臣，號令諸侯皆出其門。\n\n袁紹雄踞河北，帶甲百萬，虎視中原；孫策渡江東進，席捲江東六郡。\n\n劉表坐鎮荊州，靜觀天下之變；劉備輾轉流離，寄身徐州，以待時機。\n\n天下之分合，正在此時。", "建安元年。漢室は傾き、董卓の乱の後、朝廷の命は宮門の外に届かず、各地の州郡が兵を擁して群雄が並び立つ。\n\n曹操は天子を許に迎え、天子を奉じて従わぬ者を討ち、諸侯への号令はすべてその手から発せられる。\n\n袁紹は河北に拠って百万の兵を擁し、中原をうかがう。孫策は長江を渡り、江東六郡を席巻する。\n\n劉表は荊州にあって天下の変を静観し、劉備は流浪の末に徐州に身を寄せ、時を待つ。\n\n天下が分かれるか一つになるか、その時は今まさに来た。", "196 AD, the first year of Jian'an. The Han dynasty totters. Since Dong Zhuo's reign of terror the court's orders no longer reach beyond the palace gates, and in every province lords raise their own armies.\n\nCao Cao receives the Emperor at Xu. Holding the throne in his hands, he commands the lords in the Emperor's name.\n\nYuan Shao holds Hebei with a million men under arms and eyes the Central Plains, while Sun Ce crosses the Yangtze and sweeps through the six commanderies of the south.\n\nLiu Biao watches from Jing Province, and Liu Bei, long a wanderer, shelters at Xu Province and bides his time.\n\nWhether the realm falls apart or comes together, the hour has come.") \
    X(chapterText2, "建安十三年。曹操扫平河北，统一北方，遂挥师南下，兵锋直指荆州。\n\n刘表病逝，其子刘琮举州而降；刘备率众南奔，于当阳长坂几不得脱。\n\n曹军顺江东下，战船千艘，旌旗蔽空，江东震动。\n\n孙权与刘备结盟共拒强敌。周瑜乘东南风起，以火攻大破曹军于赤壁。\n\n赤壁一炬，北军败退，三分天下之势由此而成。", "建安十三年。曹操掃平河北，統一北方，遂揮師南下，兵鋒直指荊州。\n\n劉表病逝，其子劉琮舉州而降；劉備率眾南奔，於當陽長坂幾不得脫。\n\n曹軍順江東下，戰船千艘，旌旗蔽空，江東震動。\n\n孫權與劉備結盟共拒強敵。周瑜乘東南風起，以火攻大破曹軍於赤壁。\n\n赤壁一炬，北軍敗退，三分天下之勢由此而成。", "建安十三年。曹操は河北を平定して北方を統一し、ついに大軍を南へ向け、荊州を目指す。\n\n劉表が病没すると子の劉琮は州を挙げて降り、劉備は民を連れて南へ逃れ、当陽の長坂でからくも難を逃れる。\n\n曹軍は長江を下り、千の軍船と林立する旗が江を覆い、江東は震え上がる。\n\n孫権は劉備と同盟して強敵に立ち向かう。周瑜は東南の風に乗じて火攻めを仕掛け、赤壁で曹軍を大破する。\n\n赤壁の炎に北軍は退き、天下三分の形勢はここに定まる。", "208 AD, the thirteenth year of Jian'an. Master of the north after the fall of the Yuan clan, Cao Cao marches south on Jing Province.\n\nLiu Biao dies of illness and his son Liu Cong surrenders the province. Liu Bei flees south with his followers and barely escapes at Changban.\n\nCao Cao's fleet sails down the Yangtze, a thousand ships under a sky of banners, and the lands south of the river tremble.\n\nSun Quan and Liu Bei join forces against him. When the east wind rises, Zhou Yu sends fire among the ships and shatters Cao Cao's fleet at Red Cliffs.\n\nFrom that fire the northern host falls back, and the three kingdoms arise.") \
    X(chapterText3, "建安十七年。天下三分之势渐成，群雄之争愈演愈烈。\n\n曹操一统北方，位极人臣，不久进爵魏公，挟天子以号令天下。\n\n刘备应刘璋之邀入蜀，庞统随军献策，诸葛亮坐镇荆州，君臣同心，图取益州。\n\n孙权移治秣陵，改称建业，筑濡须坞以拒曹操，江东根基日益稳固。\n\n三方角力，逐鹿天下之争至此达于顶峰。", "建安十七年。天下三分之勢漸成，群雄之爭愈演愈烈。\n\n曹操一統北方，位極人臣，不久進爵魏公，挾天子以號令天下。\n\n劉備應劉璋之邀入蜀，龐統隨軍獻策，諸葛亮坐鎮荊州，君臣同心，圖取益州。\n\n孫權移治秣陵，改稱建業，築濡須塢以拒曹操，江東根基日益穩固。\n\n三方角力，逐鹿天下之爭至此達於頂峰。", "建安十七年。天下三分の形勢は次第に固まり、群雄の争いはいよいよ激しさを増す。\n\n曹操は北方を統一して人臣の位を極め、やがて魏公に封ぜられ、天子の名のもとに天下に号令する。\n\n劉備は劉璋の招きに応じて蜀に入り、龐統が軍に従って策を献じ、諸葛亮は荊州を守る。君臣は心を一つにして益州を狙う。\n\n孫権は本拠を秣陵に移して建業と改め、濡須に砦を築いて曹操に備え、江東の地盤を固める。\n\n三者の角逐は、天下を争う戦いの頂点に達する。", "212 AD, the seventeenth year of Jian'an. The realm is splitting into three, and the contest between the great lords grows fiercer.\n\nCao Cao, master of the north, stands above every minister; soon he will be made Duke of Wei, and he rules in the Emperor's name.\n\nAt Liu Zhang's invitation Liu Bei enters Shu. Pang Tong marches at his side with counsel while Zhuge Liang holds Jing Province, and together they plan to take Yi Province.\n\nSun Quan moves his seat to Moling, renames it Jianye and fortifies Ruxu against Cao Cao, making the lands south of the Yangtze ever more secure.\n\nThe contest for the realm has reached its height.") \
    X(chapterText4, "建兴三年。章武三年，先主刘备兵败夷陵，崩于白帝城永安宫。\n\n诸葛亮受托孤之重，辅佐后主刘禅，开府治事，誓以兴复汉室为己任。\n\n丞相亲率大军南征，七擒七纵孟获，南中诸郡心悦诚服，自此安定。\n\n曹丕代汉称帝，魏据中原；诸葛亮整军经武，北伐之计由此而始。\n\n魏、蜀、吴三国鼎立，天下胜负犹未可知。", "建興三年。章武三年，先主劉備兵敗夷陵，崩於白帝城永安宮。\n\n諸葛亮受託孤之重，輔佐後主劉禪，開府治事，誓以興復漢室為己任。\n\n丞相親率大軍南征，七擒七縱孟獲，南中諸郡心悅誠服，自此安定。\n\n曹丕代漢稱帝，魏據中原；諸葛亮整軍經武，北伐之計由此而始。\n\n魏、蜀、吳三國鼎立，天下勝負猶未可知。", "建興三年。章武三年、先主劉備は夷陵で敗れ、白帝城の永安宮で崩じた。\n\n諸葛亮は遺児を託された重責を負って後主劉禅を補佐し、漢室の復興をわが任と誓う。\n\n丞相は自ら軍を率いて南征し、孟獲を七たび捕らえて七たび放ち、南中の諸郡は心から服して安定する。\n\n曹丕は漢に代わって帝を称し、魏は中原を保つ。諸葛亮は軍を整え、北伐の計がここに始まる。\n\n魏・蜀・呉の三国が鼎立し、天下の勝敗はなおわからない。", "225 AD, the third year of Jianxing. Two years ago Liu Bei, the founding Emperor of Shu, died at Baidi after his defeat at Yiling.\n\nEntrusted with the heir, Zhuge Liang serves the young Emperor Liu Shan and vows to restore the house of Han.\n\nThe Chancellor leads his army south, captures Meng Huo seven times and releases him seven times, and the southern commanderies are at peace at last.\n\nCao Pi has taken the throne from the Han and Wei holds the Central Plains. Zhuge Liang readies his army, and the northern expeditions begin.\n\nWei, Shu and Wu stand like the legs of a tripod, and the outcome of the struggle is still open.") \

// Section `factionSelect`.
#define TH_TEXTS_FACTION_SELECT(X) \
    X(largeTitle, "择君而仕", "擇君而仕", "君主を選べ", "Choose Your Lord") \
    X(eraLine, "公元 {year} 年", "公元 {year} 年", "西暦 {year} 年", "{year} AD") \
    X(loadingView, "正在加载势力数据...", "正在載入勢力資料...", "勢力データを読み込み中...", "Loading factions...") \
    X(emptyView, "没有找到势力数据", "沒有找到勢力資料", "勢力データが見つかりません", "No factions found") \
    X(errorView, "资源加载失败", "資源載入失敗", "リソースの読み込みに失敗", "Failed to load resources") \
    X(errorViewButton, "重试", "重試", "再試行", "Retry") \
    X(citiesTag, "{count}城", "{count}城", "{count}城", "{count} Cities") \
    X(citiesTagOne, "{count}城", "{count}城", "{count}城", "{count} City") \
    X(officersTag, "{count}将", "{count}將", "{count}将", "{count} Officers") \
    X(officersTagOne, "{count}将", "{count}將", "{count}将", "{count} Officer") \
    X(separatorBetweenTheTwoTags, "·", "·", "·", "·") \
    X(startFailure, "初始化游戏服务失败: {theErrorsText}", "初始化遊戲服務失敗: {theErrorsText}", "初期化に失敗: {theErrorsText}", "Failed to initialize: {theErrorsText}") \

// Section `enums`.
#define TH_TEXTS_ENUMS(X) \

// Section `enums.employment`.
#define TH_TEXTS_ENUMS_EMPLOYMENT(X) \
    X(employed, "在职", "在職", "仕官中", "Employed") \
    X(free, "在野", "在野", "在野", "Unaffiliated") \
    X(captured, "被俘", "被俘", "捕虜", "Captured") \
    X(pending, "待登场", "待登場", "未登場", "Pending") \
    X(dead, "死亡", "死亡", "死亡", "Dead") \

// Section `enums.task`.
#define TH_TEXTS_ENUMS_TASK(X) \
    X(standby, "待命中", "待命中", "待機中", "Standby") \
    X(onExpedition, "出征中", "出征中", "出征中", "On Expedition") \
    X(civilAffairs, "执行内政", "執行內政", "内政中", "Civil Affairs") \
    X(diplomacy, "执行外交", "執行外交", "外交中", "Diplomacy") \

// Section `enums.mission`.
#define TH_TEXTS_ENUMS_MISSION(X) \
    X(none, "无", "無", "なし", "None") \
    X(attack, "进攻", "進攻", "攻撃", "Attack") \
    X(transfer, "调动", "調動", "移動", "Transfer") \
    X(resupply, "补给", "補給", "補給", "Resupply") \
    X(retreat, "撤退", "撤退", "撤退", "Retreat") \
    X(retire, "卸甲归田", "卸甲歸田", "帰農", "Retire") \
    X(intercept, "拦截", "攔截", "迎撃", "Intercept") \

// Section `enums.relation`.
#define TH_TEXTS_ENUMS_RELATION(X) \
    X(atWar, "开战", "開戰", "交戦", "At War") \
    X(hostile, "最恶", "最惡", "最悪", "Worst") \
    X(unfriendly, "险恶", "險惡", "険悪", "Hostile") \
    X(neutral, "普通", "普通", "普通", "Neutral") \
    X(friendly, "良好", "良好", "良好", "Good") \
    X(allied, "亲密", "親密", "親密", "Allied") \

// Section `enums.troopType`.
#define TH_TEXTS_ENUMS_TROOP_TYPE(X) \
    X(cavalry, "骑兵", "騎兵", "騎兵", "Cavalry") \
    X(archer, "弓兵", "弓兵", "弓兵", "Archers") \
    X(spearman, "枪兵", "槍兵", "槍兵", "Spearmen") \

// Section `enums.officerSort`.
#define TH_TEXTS_ENUMS_OFFICER_SORT(X) \
    X(sortChipAndAttributeLabelForce, "武", "武", "武", "STR") \
    X(sortChipAndAttributeLabelCommand, "统", "統", "統", "CMD") \
    X(sortChipAndAttributeLabelIntelligence, "智", "智", "知", "INT") \
    X(sortChipAndAttributeLabelPolitics, "政", "政", "政", "POL") \
    X(sortChipTroops, "兵", "兵", "兵", "TRP") \

// Section `enums.citySort`.
#define TH_TEXTS_ENUMS_CITY_SORT(X) \
    X(sortChipProductivity, "产", "產", "産", "PRD") \
    X(sortChipRiseRate, "升", "升", "昇", "RSE") \
    X(sortChipDisasterRate, "防", "防", "防", "DEF") \
    X(sortChipTroops, "兵", "兵", "兵", "TRP") \

// Section `notification`.
#define TH_TEXTS_NOTIFICATION(X) \

// Section `notification.declareWar`.
#define TH_TEXTS_NOTIFICATION_DECLARE_WAR(X) \

// Section `notification.cityConquered`.
#define TH_TEXTS_NOTIFICATION_CITY_CONQUERED(X) \

// Section `notification.ceasefire`.
#define TH_TEXTS_NOTIFICATION_CEASEFIRE(X) \

// Section `notification.factionDestroyed`.
#define TH_TEXTS_NOTIFICATION_FACTION_DESTROYED(X) \

// Section `tutorial`.
#define TH_TEXTS_TUTORIAL(X) \
    X(theAdvisorsLabel, "军师", "軍師", "軍師", "Advisor") \
    X(speakerLabel, "军师", "軍師", "軍師", "Advisor") \
    X(skipButton, "跳过引导", "跳過引導", "チュートリアルをスキップ", "Skip Tutorial") \

// Section `settings`.
#define TH_TEXTS_SETTINGS(X) \
    X(title, "游戏设置", "遊戲設定", "設定", "Settings") \
    X(closeTooltip, "关闭", "關閉", "閉じる", "Close") \
    X(speedLabel, "速度", "速度", "速度", "Speed") \
    X(sectionSaveManagement, "存档管理", "存檔管理", "セーブ管理", "Save Management") \
    X(saveButton, "保存当前游戏", "儲存當前遊戲", "現在のゲームを保存", "Save Current Game") \
    X(loadButton, "读取游戏存档", "讀取遊戲存檔", "セーブデータを読込", "Load Game Save") \
    X(saveHint, "💡 读档将覆盖当前进度", "💡 讀檔將覆蓋當前進度", "💡 読込で現在の進行が上書きされます", "💡 Loading a save overwrites current progress") \
    X(sectionAudioSettings, "音频设置", "音訊設定", "オーディオ設定", "Audio Settings") \
    X(musicSwitch, "背景音乐", "背景音樂", "BGM", "Background Music") \
    X(soundEffectsSwitch, "战斗音效", "戰鬥音效", "効果音", "Sound Effects") \
    X(sectionAIControl, "AI托管", "AI託管", "AI委任", "AI Control") \
    X(aISwitch, "启用AI托管", "啟用AI託管", "AI委任を有効化", "Enable AI Control") \
    X(aIExplanation, "AI将自主决策城池发展、招募武将、外交、军事等事务。您可以作为旁观者，观察AI如何运营势力。", "AI將自主決策據點發展、招募武將、外交、軍事等事務。您可以作為旁觀者，觀察AI如何運營勢力。", "AIが拠点開発、武将登用、外交、軍事などを自主的に決定します。傍観者として観察できます。", "AI will autonomously manage city development, recruitment, diplomacy, and military affairs. You can observe how AI runs the faction.") \
    X(sectionLanguage, "语言设置", "語言設定", "言語設定", "Language") \
    X(currentLanguageLabel, "当前语言", "當前語言", "言語", "Language") \
    X(sectionGameControl, "游戏控制", "遊戲控制", "ゲーム制御", "Game Control") \
    X(replayTutorialButton, "重新查看新手引导", "重新檢視新手引導", "チュートリアルを再表示", "Replay Tutorial") \
    X(exitButton, "退出当前游戏", "退出當前遊戲", "ゲームを終了", "Exit Current Game") \
    X(exitWarning, "⚠️ 退出前请先保存，未保存的进度将丢失", "⚠️ 退出前請先儲存，未儲存的進度將丟失", "⚠️ 終了前に保存してください。未保存のデータは失われます", "⚠️ Please save before exiting. Unsaved progress will be lost") \

// Section `city`.
#define TH_TEXTS_CITY(X) \
    X(capitalBadge, "首都", "首都", "首都", "Capital") \
    X(defenceTroopsLabel, "城防兵", "城防兵", "城防兵", "Defense Troops") \
    X(defenceTroopsTooltip, "城池自身的防御兵力", "城池自身的防禦兵力", "城の防衛兵力", "The city's own defensive troops") \
    X(productivityLabel, "生产力", "生產力", "生産力", "Productivity") \
    X(growthLabel, "上升值", "上升值", "成長値", "Growth") \
    X(disasterPreventionLabel, "防灾值", "防災值", "防災値", "Disaster Prev.") \
    X(garrisonTitle, "驻军武将", "駐軍武將", "駐軍武将", "Garrison Officers") \
    X(garrisonBadgeAfterTheNumberOfEntries, "人 • ", "人 • ", "人 • ", " officers • ") \
    X(garrisonBadgeAfterOneEntry, "人 • ", "人 • ", "人 • ", " officer • ") \
    X(garrisonBadgeAfterTheTroops, "兵", "兵", "兵", " troops") \
    X(noGarrison, "暂无驻军", "暫無駐軍", "駐兵なし", "No Garrison") \
    X(fullWidthCardBeforeTheMorale, "士气 ", "士氣 ", "士気 ", "Morale ") \
    X(closeButtonTooltip, "关闭", "關閉", "閉じる", "Close") \

// Section `city.label`.
#define TH_TEXTS_CITY_LABEL(X) \
    X(headerTitleFactions, "势力", "勢力", "勢力", "Factions") \
    X(headerTitleCities, "城池", "據點", "拠点", "Cities") \
    X(headerTitleOfficers, "武将", "武將", "武将", "Officers") \
    X(closeButtonTooltip, "关闭", "關閉", "閉じる", "Close") \
    X(capitalBadge, "首都", "首都", "首都", "Capital") \
    X(cellLabelProductivity, "生产", "生產", "産", "Prod.") \
    X(cellLabelRiseRate, "上升", "上升", "昇", "Growth") \
    X(cellLabelDisasterPrevention, "防灾", "防災", "防", "Def.") \
    X(cellLabelTroops, "城兵", "城兵", "兵", "Troops") \
    X(production, "生产", "生產", "産", "Prod.") \
    X(growth, "上升", "上升", "昇", "Growth") \
    X(disasterPrevention, "防灾", "防災", "防", "Def.") \
    X(troops, "城兵", "城兵", "兵", "Troops") \

// Section `city.type`.
#define TH_TEXTS_CITY_TYPE(X) \
    X(cityType0, "小都市", "小都市", "小都市", "Small") \
    X(cityType1, "中都市", "中都市", "中都市", "Medium") \
    X(cityType2, "大都市", "大都市", "大都市", "Large") \
    X(cityType3, "战场", "戰場", "戦場", "Battle") \
    X(cityType4, "关卡", "關卡", "関所", "Pass") \

// Section `city.menu`.
#define TH_TEXTS_CITY_MENU(X) \
    X(locateTitle, "位置确认", "位置確認", "位置確認", "Locate") \
    X(locateSubtitle, "在地图上定位该城池", "在地圖上定位該據點", "マップ上でこの城を表示", "Locate this city on the map") \
    X(relocateTitle, "迁都", "遷都", "遷都", "Relocate Capital") \
    X(relocateSubtitleWhenAllowed, "将首都迁移到该城池", "將首都遷移到該據點", "首都をこの城に移動", "Move capital to this city") \
    X(dismissTitle, "内政解任", "內政解任", "内政解任", "Dismiss Civil Officer") \
    X(dismissSubtitle, "解任内政官: {names}", "解任內政官: {names}", "内政官を解任: {names}", "Dismiss: {names}") \
    X(civilAppointmentTitle, "内政任命", "內政任命", "内政任命", "Civil Appointment") \
    X(civilAppointmentSubtitle, "任命武将执行内政工作", "任命武將執行內政工作", "武将を内政に任命", "Appoint officer for civil affairs") \

// Section `city.relocate`.
#define TH_TEXTS_CITY_RELOCATE(X) \
    X(alreadyTheCapital, "当前城池已是首都", "當前據點已是首都", "この城は既に首都です", "This city is already the capital") \
    X(battlefieldOrPass, "战场/关卡不能作为首都", "戰場/關卡不能作為首都", "戦場は首都にできません", "Battlefields cannot be capital") \
    X(smallerCityType, "城市规模低于当前首都（{capitalsTypeName}）", "城市規模低於當前首都（{capitalsTypeName}）", "城規模が現在の首都（{capitalsTypeName}）より低い", "City scale is lower than current capital ({capitalsTypeName})") \
    X(lowerProductivity, "生产力低于当前首都（{capitalsProductivity}）", "生產力低於當前首都（{capitalsProductivity}）", "生産力が現在の首都（{capitalsProductivity}）より低い", "Productivity is lower than current capital ({capitalsProductivity})") \
    X(title, "迁都确认", "遷都確認", "遷都確認", "Confirm Relocation") \
    X(question, "确定要迁移首都吗？", "確定要遷移首都嗎？", "首都を移しますか？", "Move the capital here?") \
    X(notesHeading, "迁都说明", "遷都說明", "遷都について", "Relocation Notes") \
    X(firstNote, "• 原首都待命武将将随迁至新首都", "• 原首都待命武將將隨遷至新首都", "• 旧首都の待機武将は新首都に随行", "• Standby officers at old capital will transfer") \
    X(secondNote, "• 首都失守时会自动迁都", "• 首都失守時會自動遷都", "• 首都陥落時は自動遷都", "• Capital auto-relocates when lost") \
    X(cancelButton, "取消", "取消", "キャンセル", "Cancel") \
    X(confirmButton, "确认迁都", "確認遷都", "遷都実行", "Confirm Relocation") \

// Section `city.civil`.
#define TH_TEXTS_CITY_CIVIL(X) \
    X(title, "派遣 {name} 执行内政", "派遣 {name} 執行內政", "{name}を内政に派遣", "Dispatch {name} for Civil Affairs") \
    X(prompt, "选择目标城池:", "選擇目標據點:", "対象拠点を選択:", "Select target city:") \
    X(sortChipPotential, "潜力", "潛力", "潜力", "Potential") \
    X(sortChipProduction, "生产", "生產", "産", "Prod.") \
    X(sortChipGrowth, "上升", "上升", "昇", "Growth") \
    X(sortChipDisasterPrevention, "防灾", "防災", "防", "Def.") \
    X(sortChipTroops, "城兵", "城兵", "兵", "Troops") \
    X(emptyList, "本势力没有城池", "本勢力沒有據點", "この勢力に拠点がありません", "This faction has no cities") \
    X(estimatePanelTitle, "每月预估提升:", "每月預估提升:", "月間予想増加:", "Monthly Estimated Increase:") \
    X(estimateProduction, "生产力", "生產力", "生産力", "Productivity") \
    X(estimateGrowth, "上升值", "上升值", "成長値", "Growth") \
    X(estimateDisasterPrevention, "防灾值", "防災值", "防災値", "Disaster Prev.") \
    X(estimateTroops, "城兵", "城兵", "兵力", "Troops") \
    X(monthlyCost, "每月消耗: {salary} 金", "每月消耗: {salary} 金", "月間費用: {salary} 金", "Monthly Cost: {salary} gold") \
    X(cancelButton, "取消", "取消", "キャンセル", "Cancel") \
    X(confirmButton, "确认任命", "確認任命", "任命確認", "Confirm Appointment") \
    X(alreadyHasCivilOfficer, "{city} 已有内政官", "{city} 已有內政官", "{city}には既に内政官がいます", "{city} already has a civil officer") \
    X(noLongerOwned, "{city} 已不属于本势力", "{city} 已不屬於本勢力", "{city}は既に自勢力の拠点ではありません", "{city} no longer belongs to your faction") \
    X(noticeTitle, "{city} - 内政已满", "{city} - 內政已滿", "{city} - 内政配置済み", "{city} - Civil Post Filled") \
    X(noticeMessage, "{city} 已有内政官 {officer}，每个城池只能任命一名内政官。\n\n如需更换，请先解任当前内政官。", "{city} 已有內政官 {officer}，每個據點只能任命一名內政官。\n\n如需更換，請先解任當前內政官。", "{city}には既に内政官{officer}がいます。各城は1名のみ任命可能です。\n\n交代するには先に現任者を解任してください。", "{city} already has civil officer {officer}. Each city can only have one.\n\nDismiss current officer first to reassign.") \
    X(closeButton, "知道了", "知道了", "了解", "Got it") \
    X(listTitle, "{city} - 内政任命", "{city} - 內政任命", "{city} - 内政任命", "{city} - Civil Appointment") \
    X(prompt2, "选择内政官：", "選擇內政官：", "内政官を選択：", "Select Officer:") \
    X(noCandidate, "暂无可用的待命武将", "暫無可用的待命武將", "待機中の武将がいません", "No available standby officers") \
    X(location, "在 {city}", "在 {city}", "{city}にて", "At {city}") \
    X(title2, "确认任命", "確認任命", "任命確認", "Confirm Appointment") \
    X(question, "确定要任命 {officer} 为 {city} 的内政官吗？", "確定要任命 {officer} 為 {city} 的內政官嗎？", "{officer}を{city}の内政官に任命しますか？", "Appoint {officer} as civil officer of {city}?") \
    X(cityLine, "• 任职城池：{city}", "• 任職據點：{city}", "• 任地：{city}", "• City: {city}") \
    X(politicsLine, "• 政治能力：{p}", "• 政治能力：{p}", "• 政治能力：{p}", "• Politics: {p}") \
    X(statusLine, "• {officer} 将处于内政状态", "• {officer} 將處於內政狀態", "• {officer}は内政状態になります", "• {officer} will enter civil affairs status") \

// Section `officer`.
#define TH_TEXTS_OFFICER(X) \
    X(atWarChip, "交战", "交戰", "交戦", "At War") \

// Section `officer.menu`.
#define TH_TEXTS_OFFICER_MENU(X) \
    X(expeditionTitle, "出征", "出征", "出征", "Expedition") \
    X(expeditionSubtitle, "率领军队征战", "率領軍隊征戰", "軍を率いて戦う", "Lead army to battle") \
    X(civilAppointmentTitle, "内政任命", "內政任命", "内政任命", "Civil Appointment") \
    X(civilAppointmentSubtitle, "管理城池发展", "管理據點發展", "拠点の発展を管理", "Manage city development") \
    X(diplomaticPostTitle, "外交任命", "外交任命", "外交任命", "Diplomatic Post") \
    X(diplomaticPostSubtitle, "处理势力关系", "處理勢力關係", "勢力関係を管理", "Handle faction relations") \
    X(locateTitle, "位置确认", "位置確認", "位置確認", "Locate") \
    X(locateSubtitle, "查看当前位置", "檢視當前位置", "現在位置を確認", "View current location") \
    X(marchOrdersTitle, "行军指示", "行軍指示", "行軍指示", "March Orders") \
    X(marchOrdersSubtitle, "下达移动命令", "下達移動命令", "移動命令を下す", "Issue movement orders") \
    X(retireTitle, "卸甲归田", "卸甲歸田", "帰農", "Retire") \
    X(retireSubtitle, "返回首都解散军队", "返回首都解散軍隊", "首都に帰還し軍を解散", "Return to capital and disband") \
    X(officerDetailsTitle, "武将详情", "武將詳情", "武将詳細", "Officer Details") \
    X(officerDetailsSubtitle, "查看完整信息", "檢視完整資訊", "詳細情報を見る", "View full information") \
    X(dismissCivilPostTitle, "内政解任", "內政解任", "内政解任", "Dismiss Civil Post") \
    X(dismissCivilPostSubtitle, "结束内政工作", "結束內政工作", "内政業務を終了", "End civil affairs duty") \
    X(recallDiplomatTitle, "外交解任", "外交解任", "外交解任", "Recall Diplomat") \
    X(recallDiplomatSubtitle, "结束外交工作", "結束外交工作", "外交業務を終了", "End diplomatic duty") \

// Section `officer.msg`.
#define TH_TEXTS_OFFICER_MSG(X) \
    X(expeditionSuccess, "{officer} 率领 {troops} 兵力出征！驻扎于{city}", "{officer} 率領 {troops} 兵力出征！駐紮於{city}", "{officer}が{troops}の兵力で出征！{city}に駐屯", "{officer} launched expedition with {troops} troops! Stationed at {city}") \
    X(expeditionFailed, "出征失败: {failure}", "出征失敗: {failure}", "出征失敗: {failure}", "Expedition failed: {failure}") \
    X(appointment, "{officer} 已任命为 {city} 的内政官", "{officer} 已任命為 {city} 的內政官", "{officer}を{city}の内政官に任命", "{officer} appointed as civil officer of {city}") \
    X(dismissal, "已解除内政职务，返回{capital}", "已解除內政職務，返回{capital}", "内政職を解任、{capital}へ帰還", "dismissed from civil post, returning to {capital}") \
    X(noAssignment, "未找到该武将的外交任务", "未找到該武將的外交任務", "この武将の外交任務が見つかりません", "No diplomatic assignment found") \
    X(recall, "已从 {faction} 撤回并解除外交职务", "已從 {faction} 撤回並解除外交職務", "{faction}から召還、外交職を解任", "recalled from {faction}, diplomatic duty ended") \
    X(noArmy, "没有军队信息", "沒有軍隊資訊", "軍情報なし", "has no army info") \
    X(located, "已定位到 {officer} 的实时行军位置", "已定位到 {officer} 的實時行軍位置", "{officer}の行軍位置を確認", "Located {officer}'s march position") \
    X(noCandidate, "没有可派驻的势力（可能已全部派驻或势力已灭亡）", "沒有可派駐的勢力（可能已全部派駐或勢力已滅亡）", "派遣可能な勢力がありません", "No available factions for diplomacy") \
    X(postingRefused, "派驻失败：可能已有外交官在该势力", "派駐失敗：可能已有外交官在該勢力", "任命失敗：既に外交官が駐在", "Appointment failed: diplomat already posted there") \
    X(posted, "已被任命为驻 {faction} 外交官", "已被任命為駐 {faction} 外交官", "{faction}駐在外交官に任命", "appointed as diplomat to {faction}") \
    X(recruited, "{name} 被成功招降！", "{name} 被成功招降！", "{name}の登用に成功！", "{name} has been recruited!") \
    X(refused, "{name} 拒绝投降（成功率{percent}%, 忠诚度降至{loyalty}）", "{name} 拒絕投降（成功率{percent}%, 忠誠度降至{loyalty}）", "{name}は登用を拒否（成功率{percent}%、忠誠度{loyalty}に低下）", "{name} refused (rate: {percent}%, loyalty dropped to {loyalty})") \
    X(released, "{name} 已被释放", "{name} 已被釋放", "{name}を釈放", "{name} has been released") \
    X(executed, "{name} 已被处斩", "{name} 已被處斬", "{name}を処刑", "{name} has been executed") \
    X(officerNoLongerAvailable, "{officer} 已不在本势力待命，命令取消", "{officer} 已不在本勢力待命，命令取消", "{officer}は自勢力で待機していないため、命令を取り消しました", "{officer} is no longer on standby in your faction; order cancelled") \
    X(cityNoLongerOwned, "{city} 已不属于本势力，命令取消", "{city} 已不屬於本勢力，命令取消", "{city}は自勢力の拠点ではなくなったため、命令を取り消しました", "{city} no longer belongs to your faction; order cancelled") \
    X(notYourPrisoner, "{name} 已不是本势力的俘虏", "{name} 已不是本勢力的俘虜", "{name}は自勢力の捕虜ではなくなりました", "{name} is no longer your prisoner") \
    X(expeditionRefused, "出征未能执行：兵力储备不足或武将状态已变", "出征未能執行：兵力儲備不足或武將狀態已變", "出征できません：予備兵力不足か武将の状態が変わりました", "Expedition not possible: reserves too low or officer no longer on standby") \

// Section `officer.diplomacy`.
#define TH_TEXTS_OFFICER_DIPLOMACY(X) \
    X(chooserPrompt, "选择派驻势力：", "選擇派駐勢力：", "派遣先勢力を選択：", "Select faction:") \
    X(capitalLabel, "首都:", "首都:", "首都:", "Capital:") \
    X(cancel, "取消", "取消", "キャンセル", "Cancel") \
    X(confirmationTitleAndConfirmButton, "确认派驻", "確認派駐", "派遣確認", "Confirm Assignment") \
    X(question, "确定要派遣 {officer} 作为外交官常驻 {faction} 吗？", "確定要派遣 {officer} 作為外交官常駐 {faction} 嗎？", "{officer}を{faction}への外交官に任命しますか？", "Assign {officer} as diplomat to {faction}?") \
    X(residenceLine, "• 驻地：{capital}", "• 駐地：{capital}", "• 駐在地：{capital}", "• Residence: {capital}") \
    X(statusLine, "• 状态：{officer} 将处于外交状态", "• 狀態：{officer} 將處於外交狀態", "• {officer}は外交状態になります", "• {officer} will enter diplomatic status") \
    X(recallLine, "• 撤回后将返回己方首都", "• 撤回後將返回己方首都", "• 召還後は自軍首都へ帰還", "• Will return to capital upon recall") \

// Section `officer.captive`.
#define TH_TEXTS_OFFICER_CAPTIVE(X) \
    X(capturedBadge, "被俘", "被俘", "捕虜", "Captured") \
    X(captorLine, "被 {captor} 俘虏", "被 {captor} 俘虜", "{captor}に捕獲", "Captured by {captor}") \
    X(closeTooltip, "关闭", "關閉", "閉じる", "Close") \
    X(loyalty, "忠诚度: {loyalty}", "忠誠度: {loyalty}", "忠誠度: {loyalty}", "Loyalty: {loyalty}") \
    X(hintLoyaltyBelow50, "（容易招降）", "（容易招降）", "（登用容易）", "(Easy to recruit)") \
    X(hintLoyalty50To79, "（可以尝试）", "（可以嘗試）", "（試す価値あり）", "(Worth a try)") \
    X(hintLoyalty80OrMore, "（难以招降）", "（難以招降）", "（登用困難）", "(Hard to recruit)") \
    X(successRate, "成功率: {percent}%", "成功率: {percent}%", "成功率: {percent}%", "Success Rate: {percent}%") \
    X(cooldown, "冷却: {days}天", "冷卻: {days}天", "クールダウン: {days}日", "Cooldown: {days} days") \
    X(cooldownOne, "冷却: {days}天", "冷卻: {days}天", "クールダウン: {days}日", "Cooldown: {days} day") \
    X(recruitTitle, "登用", "登用", "登用", "Recruit") \
    X(recruitSubtitle, "尝试招降此武将（成功率{percent}%）", "嘗試招降此武將（成功率{percent}%）", "登用を試みる（成功率{percent}%）", "Attempt recruitment ({percent}% success)") \
    X(coolingTitle, "登用（冷却中）", "登用（冷卻中）", "登用（冷却中）", "Recruit (Cooling)") \
    X(waitingSubtitle, "还需等待 {days} 天", "還需等待 {days} 天", "あと{days}日お待ちください", "Wait {days} more days") \
    X(waitingSubtitleOne, "还需等待 {days} 天", "還需等待 {days} 天", "あと{days}日お待ちください", "Wait {days} more day") \
    X(releaseTitle, "释放", "釋放", "釈放", "Release") \
    X(releaseSubtitle, "释放此武将", "釋放此武將", "この武将を釈放", "Release this officer") \
    X(executeTitle, "处斩", "處斬", "処刑", "Execute") \
    X(executeSubtitle, "处死此武将（不可恢复）", "處死此武將（不可恢復）", "この武将を処刑（取消不可）", "Execute this officer (irreversible)") \
    X(noteForAnotherFactionsPrisoner, "此武将被其他势力俘虏", "此武將被其他勢力俘虜", "この武将は他勢力に捕獲されています", "This officer is captured by another faction") \
    X(cooldownToast, "距上次招降尚需等待 {days} 天", "距上次招降尚需等待 {days} 天", "あと{days}日必要", "Must wait {days} more days") \
    X(cooldownToastOne, "距上次招降尚需等待 {days} 天", "距上次招降尚需等待 {days} 天", "あと{days}日必要", "Must wait {days} more day") \
    X(confirmationTitle, "确认处斩", "確認處斬", "処刑確認", "Confirm Execution") \
    X(confirmationQuestion, "确定要处斩 {name} 吗？此操作不可恢复。", "確定要處斬 {name} 嗎？此操作不可恢復。", "{name}を処刑しますか？この操作は取り消せません。", "Execute {name}? This cannot be undone.") \
    X(confirmButton, "确认处斩", "確認處斬", "処刑確認", "Confirm Execution") \

// Section `officer.detail`.
#define TH_TEXTS_OFFICER_DETAIL(X) \
    X(capturedChip, "被俘", "被俘", "捕虜", "Captured") \
    X(troopsLabelOfTheExpeditionRow, "兵力:", "兵力:", "兵力:", "Troops:") \
    X(moraleLabelOfTheExpeditionRow, "士气:", "士氣:", "士気:", "Morale:") \
    X(abilityLinePieceBeforeCommand, "统", "統", "統", "CMD") \
    X(abilityLinePieceBeforeForce, " 武", " 武", " 武", " STR") \
    X(abilityLinePieceBeforeIntelligence, " 智", " 智", " 知", " INT") \
    X(abilityLinePieceBeforePolitics, " 政", " 政", " 政", " POL") \
    X(armyHeading, "军队状态", "軍隊狀態", "軍勢状態", "Army Status") \
    X(troopsCardLabel, "兵力", "兵力", "兵力", "Troops") \
    X(moraleCardLabel, "士气", "士氣", "士気", "Morale") \
    X(formationHeading, "部队编制", "部隊編制", "部隊編成", "Formation") \
    X(mainForceCard, "主将", "主將", "主将", "Commander") \
    X(vanguardCard, "前锋", "前鋒", "先鋒", "Vanguard") \
    X(leftWingCard, "左翼", "左翼", "左翼", "Left Wing") \
    X(rightWingCard, "右翼", "右翼", "右翼", "Right Wing") \
    X(leftReserveCard, "左备", "左備", "左備", "Left Reserve") \
    X(rightReserveCard, "右备", "右備", "右備", "Right Reserve") \
    X(cavalryChip, "骑", "騎", "騎", "Cav") \
    X(archerChip, "弓", "弓", "弓", "Arc") \
    X(chipOfAnyOtherType, "枪", "槍", "槍", "Spr") \
    X(commandBadgeBeforeTheValue, "统", "統", "統", "CMD") \
    X(fullWidthCardBeforeTheForce, "武力", "武力", "武力", "STR ") \
    X(fullWidthCardBetweenForceAndIntelligence, " • 智力", " • 智力", " • 知力", " • INT ") \
    X(narrowCardBeforeTheForce, "武", "武", "武", "STR") \
    X(narrowCardBeforeTheIntelligence, "智", "智", "知", "INT") \

// Section `officer.recruit`.
#define TH_TEXTS_OFFICER_RECRUIT(X) \
    X(titleAutomaticHire, "招募在野武将", "招募在野武將", "在野武将の登用", "Recruit Unaffiliated Officer") \
    X(titleReturn, "武将回归", "武將回歸", "武将帰還", "Officer Returns") \
    X(titleJoins, "武将归附", "武將歸附", "武将帰順", "Officer Joins") \
    X(descriptionAutomaticHire, "{name} 被招募加入 {faction}", "{name} 被招募加入 {faction}", "{name}が{faction}に登用", "{name} recruited by {faction}") \
    X(descriptionReturn, "{name} 回归 {faction}", "{name} 迴歸 {faction}", "{name}が{faction}に帰還", "{name} returned to {faction}") \
    X(descriptionJoins, "{name} 归附 {faction}", "{name} 歸附 {faction}", "{name}が{faction}に帰順", "{name} joined {faction}") \
    X(costChip, "花费 {cost} 金", "花費 {cost} 金", "費用 {cost} 金", "Cost: {cost} gold") \
    X(loyaltyChip, "忠诚 {loyalty}", "忠誠 {loyalty}", "忠誠 {loyalty}", "Loyalty {loyalty}") \
    X(forceLabel, "武", "武", "武", "STR") \
    X(commandLabel, "统", "統", "統", "CMD") \
    X(intelligenceLabel, "智", "智", "知", "INT") \
    X(politicsLabel, "政", "政", "政", "POL") \
    X(button, "确定", "確定", "確定", "OK") \

// Section `battle`.
#define TH_TEXTS_BATTLE(X) \

// Section `battle.expedition`.
#define TH_TEXTS_BATTLE_EXPEDITION(X) \
    X(title, "部队配置", "部隊配置", "部隊配置", "Army Configuration") \
    X(remainingReserves, "预备兵：骑{cavalry} 弓{archers} 枪{spearmen}", "預備兵：騎{cavalry} 弓{archers} 槍{spearmen}", "予備兵：騎{cavalry} 弓{archers} 槍{spearmen}", "Reserves: Cav{cavalry} Arc{archers} Spr{spearmen}") \
    X(abilityLine, "武力:{force} 智力:{intelligence} 统率:{command} 政治:{politics}", "武力:{force} 智力:{intelligence} 統率:{command} 政治:{politics}", "武:{force} 知:{intelligence} 統:{command} 政:{politics}", "STR:{force} INT:{intelligence} CMD:{command} POL:{politics}") \
    X(totalCardLabel, "总兵力", "總兵力", "総兵力", "Total Troops") \
    X(moraleCardLabel, "士气", "士氣", "士気", "Morale") \
    X(confirmButton, "确认出征", "確認出征", "出征確認", "Launch Expedition") \

// Section `battle.position`.
#define TH_TEXTS_BATTLE_POSITION(X) \
    X(mainForce, "主将", "主將", "主将", "Commander") \
    X(vanguard, "前锋", "前鋒", "先鋒", "Vanguard") \
    X(leftWing, "左翼", "左翼", "左翼", "Left Wing") \
    X(rightWing, "右翼", "右翼", "右翼", "Right Wing") \
    X(leftReserve, "左备", "左備", "左備", "Left Reserve") \
    X(rightReserve, "右备", "右備", "右備", "Right Reserve") \

// Section `battle.march`.
#define TH_TEXTS_BATTLE_MARCH(X) \
    X(labelUnderTheOfficersName, "武将", "武將", "武将", "Officer") \
    X(originLabel, "起点", "起點", "出発地", "Origin") \
    X(destinationLabel, "终点", "終點", "目的地", "Destination") \
    X(pathLengthLabel, "路径长度", "路徑長度", "経路長", "Path Length") \
    X(distanceUnitAfterTheNumber, " 公里", " 公里", " km", " km") \
    X(cityCountUnitAfterTheNumber, " 个城池节点", " 個據點節點", " 拠点", " city nodes") \
    X(estimatedTimeLabel, "预计时间", "預計時間", "予想時間", "Estimated Time") \
    X(dayUnitAfterTheNumber, " 天", " 天", " 日", " days") \
    X(routeBoxTitle, "行军路线", "行軍路線", "行軍経路", "March Route") \
    X(nameOfARouteCityThatIsNotInCities, "未知", "未知", "不明", "Unknown") \
    X(cancelButton, "取消", "取消", "キャンセル", "Cancel") \
    X(confirmMarchButton, "确认行军", "確認行軍", "行軍確認", "Confirm March") \
    X(attackButton, "发起进攻", "發起進攻", "攻撃開始", "Attack") \
    X(interceptButton, "发起遭遇战", "發起遭遇戰", "迎撃開始", "Intercept") \
    X(retireButton, "卸甲归田", "卸甲歸田", "帰農", "Retire") \

// Section `battle.marchSelect`.
#define TH_TEXTS_BATTLE_MARCH_SELECT(X) \

// Section `faction`.
#define TH_TEXTS_FACTION(X) \
    X(playerBadge, "我方", "我方", "自軍", "Player") \
    X(officersLabel, "武将: ", "武將: ", "武将: ", "Officers: ") \

// Section `faction.menu`.
#define TH_TEXTS_FACTION_MENU(X) \
    X(locateTitle, "首都定位", "首都定位", "首都確認", "Locate Capital") \
    X(locateSubtitleWithCapital, "定位到 {capital}", "定位到 {capital}", "{capital}へ移動", "Navigate to {capital}") \
    X(locateSubtitleWithoutCapital, "该势力无首都", "該勢力無首都", "この勢力に首都がありません", "This faction has no capital") \
    X(warTitle, "开战", "開戰", "開戦", "War") \
    X(peaceTitle, "停战", "停戰", "停戦", "Peace") \
    X(atWarSubtitle, "与该势力停止战争状态", "與該勢力停止戰爭狀態", "この勢力との戦争を終了", "End war with this faction") \
    X(openWarSubtitle, "向该势力宣战", "向該勢力宣戰", "この勢力に宣戦布告", "Declare war on this faction") \
    X(cooldownSubtitle, "停战冷却期中，还需{days}天", "停戰冷卻期中，還需{days}天", "停戦冷却中、あと{days}日", "Ceasefire cooldown: {days} days remaining") \
    X(cooldownSubtitleOne, "停战冷却期中，还需{days}天", "停戰冷卻期中，還需{days}天", "停戦冷却中、あと{days}日", "Ceasefire cooldown: {days} day remaining") \
    X(jointWarTitle, "请求协战", "請求協戰", "協戦要請", "Request Joint War") \
    X(jointWarSubtitle, "请求该势力协助攻打共同敌人", "請求該勢力協助攻打共同敵人", "共通の敵への協力を要請", "Request this faction to attack a common enemy") \
    X(jointWarAtWarReason, "与该势力交战中，无法请求协战", "與該勢力交戰中，無法請求協戰", "この勢力と交戦中のため協戦を要請できません", "Not possible while at war with this faction") \
    X(recallTitle, "撤回外交官", "撤回外交官", "外交官召還", "Recall Diplomat") \
    X(recallSubtitle, "{name} 驻于 {capital}", "{name} 駐於 {capital}", "{name}が{capital}に駐在", "{name} stationed at {capital}") \
    X(sendTitle, "派驻外交官", "派駐外交官", "外交官派遣", "Send Diplomat") \
    X(sendSubtitle, "派遣武将常驻，维护外交关系", "派遣武將常駐，維護外交關係", "武将を常駐させ関係を維持", "Station officer to maintain relations") \

// Section `faction.war`.
#define TH_TEXTS_FACTION_WAR(X) \
    X(warConfirmationTitle, "宣战确认", "宣戰確認", "宣戦確認", "Confirm Declaration of War") \
    X(warAction, "宣战", "宣戰", "宣戦", "Declare War") \
    X(unfriendlyWarning, "与{target}关系「险恶」({value})，虽有嫌隙但尚未深仇大恨。\n强行开战师出勉强，是否执意宣战？", "與{target}關係「險惡」({value})，雖有嫌隙但尚未深仇大恨。\n強行開戰師出勉強，是否執意宣戰？", "{target}との関係は「険悪」({value})。不和はあるが深い遺恨はない。\nそれでも宣戦しますか？", "Relations with {target} are 'Hostile' ({value}). There is tension but no blood feud.\nForce war anyway?") \
    X(hostileWarning, "与{target}关系已至「{label}」({value})，\n是否宣战？宣战后双方将进入战争状态。", "與{target}關係已至「{label}」({value})，\n是否宣戰？宣戰後雙方將進入戰爭狀態。", "{target}との関係は「{label}」({value})。\n宣戦しますか？双方が戦争状態に入ります。", "Relations with {target} have reached '{label}' ({value}).\nDeclare war? Both sides will enter war state.") \
    X(neutralRefusal, "{target}与我方并无仇怨，无故开战恐失人心。", "{target}與我方並無仇怨，無故開戰恐失人心。", "{target}との間に遺恨はなく、開戦は人心を失います。", "We have no quarrel with {target}. War would lose hearts.") \
    X(friendlyRefusal, "{target}师出无名，切不可轻启战端！", "{target}師出無名，切不可輕啟戰端！", "{target}への宣戦は大義名分がありません！", "We have no cause for war against {target}!") \
    X(alliedRefusal, "{target}岂能恩将仇报、无故兴兵！", "{target}豈能恩將仇報、無故興兵！", "{target}への恩を仇で返すわけにはいきません！", "We cannot betray {target}'s trust!") \
    X(alreadyAtWar, "已与{target}处于交战状态", "已與{target}處於交戰狀態", "{target}とは既に交戦中です", "Already at war with {target}") \
    X(cooldownRefusal, "与{target}停战冷却期中，还需{days}天，无法宣战", "與{target}停戰冷卻期中，還需{days}天，無法宣戰", "{target}との停戦冷却中（あと{days}日）のため宣戦できません", "Cannot declare war on {target}: ceasefire cooldown, {days} days remaining") \

// Section `faction.peace`.
#define TH_TEXTS_FACTION_PEACE(X) \
    X(peaceConfirmationTitle, "停战确认", "停戰確認", "停戦確認", "Confirm Ceasefire") \
    X(peaceMessage, "是否与 {target} 停战？\n停战后关系将恢复到「险恶」以上。", "是否與 {target} 停戰？\n停戰後關係將恢復到「險惡」以上。", "{target}と停戦しますか？\n関係は「険悪」以上に回復します。", "Make peace with {target}?\nRelations will recover above 'Hostile'.") \
    X(peaceAction, "停战", "停戰", "停戦", "Make Peace") \
    X(noLongerAtWar, "已不再与{target}交战，无需停战", "已不再與{target}交戰，無需停戰", "{target}とは既に交戦していません", "No longer at war with {target}") \

// Section `faction.jointWar`.
#define TH_TEXTS_FACTION_JOINT_WAR(X) \
    X(noEnemyToast, "您当前没有交战中的敌人", "您當前沒有交戰中的敵人", "現在交戦中の敵がいません", "You have no current enemies") \
    X(noCandidateToast, "{target}与您的敌人关系尚可，不太可能协战", "{target}與您的敵人關係尚可，不太可能協戰", "{target}はあなたの敵と関係が良好で、協戦の可能性は低い", "{target} has decent relations with your enemies, unlikely to join") \
    X(chooserTitle, "请求 {target} 协战", "請求 {target} 協戰", "{target}に協戦を要請", "Request {target} Joint War") \
    X(chooserPrompt, "选择希望协战的目标：", "選擇希望協戰的目標：", "協戦対象を選択：", "Select target for joint war:") \
    X(rowRelationLine, "{target}对其关系：{value}", "{target}對其關係：{value}", "{target}の対象への関係：{value}", "{target}'s relation with them: {value}") \
    X(targetAlreadyAtWar, "{target}已在与{enemy}交战", "{target}已在與{enemy}交戰", "{target}は既に{enemy}と交戦中です", "{target} is already at war with {enemy}") \

// Section `faction.diplomat`.
#define TH_TEXTS_FACTION_DIPLOMAT(X) \
    X(noOfficerToast, "没有空闲的武将可担任外交官", "沒有空閒的武將可擔任外交官", "外交官に任命できる武将がいません", "No available officers for diplomatic duty") \
    X(chooserTitle, "派驻外交官至 {target}", "派駐外交官至 {target}", "{target}へ外交官を派遣", "Send Diplomat to {target}") \
    X(confirmationTitleAlsoTheConfirmationAction, "确认派驻", "確認派駐", "派遣確認", "Confirm Assignment") \
    X(confirmationMessage, "确定要派遣 {officer} 作为外交官常驻 {target} 吗？", "確定要派遣 {officer} 作為外交官常駐 {target} 嗎？", "{officer}を{target}への外交官に任命しますか？", "Assign {officer} as diplomat to {target}?") \
    X(residenceLine, "• 驻地：{capital}", "• 駐地：{capital}", "• 駐在地：{capital}", "• Residence: {capital}") \
    X(statusLine, "• 状态：{officer} 将处于外交状态", "• 狀態：{officer} 將處於外交狀態", "• {officer}は外交状態になります", "• {officer} will enter diplomatic status") \
    X(recallNote, "• 撤回后将返回己方首都", "• 撤回後將返回己方首都", "• 召還後は自軍首都へ帰還", "• Will return to capital upon recall") \
    X(postingFailedToast, "派驻失败：可能已有外交官在该势力", "派駐失敗：可能已有外交官在該勢力", "任命失敗：既に外交官が駐在", "Assignment failed: diplomat already posted") \
    X(postedToastAfterTheOfficerAndOneSpace, "已被任命为驻 {target} 外交官", "已被任命為駐 {target} 外交官", "{target}駐在外交官に任命", "appointed as diplomat to {target}") \
    X(recallTitle, "撤回外交官", "撤回外交官", "外交官召還", "Recall Diplomat") \
    X(recallMessage, "确定要撤回驻 {target} 的外交官 {name} 吗？", "確定要撤回駐 {target} 的外交官 {name} 嗎？", "{target}駐在の外交官{name}を召還しますか？", "Recall diplomat {name} from {target}?") \
    X(consequencesHeading, "撤回后果", "撤回後果", "召還の影響", "Consequences") \
    X(consequencesText, "• 与 {target} 的关系将自然恶化\n• {name} 将返回己方首都\n• 累计外交花费：{cost} 金", "• 與 {target} 的關係將自然惡化\n• {name} 將返回己方首都\n• 累計外交花費：{cost} 金", "• {target}との関係が自然悪化\n• {name}は首都へ帰還\n• 累計外交費用：{cost} 金", "• Relations with {target} will deteriorate\n• {name} will return to capital\n• Cumulative cost: {cost} gold") \
    X(recallAction, "确认撤回", "確認撤回", "召還確認", "Confirm Recall") \
    X(recalledToast, "{name} 已从 {target} 撤回并解除外交职务", "{name} 已從 {target} 撤回並解除外交職務", "{name}を{target}から召還、外交職を解任", "{name} recalled from {target}") \

// Section `faction.rating`.
#define TH_TEXTS_FACTION_RATING(X) \
    X(excellent, "卓越", "卓越", "卓越", "Excellent") \
    X(outstanding, "优秀", "優秀", "優秀", "Outstanding") \
    X(good, "良好", "良好", "良好", "Good") \
    X(average, "普通", "普通", "普通", "Average") \
    X(poor, "一般", "一般", "凡庸", "Poor") \

// Section `diplomacy`.
#define TH_TEXTS_DIPLOMACY(X) \
    X(diplomacyText, "执行外交", "執行外交", "外交中", "Diplomacy") \
    X(playerPronoun, "你", "你", "あなた", "You") \
    X(rejectButton, "拒绝", "拒絕", "拒否", "Reject") \
    X(confirmButton, "宣战", "宣戰", "宣戦", "Declare War") \
    X(confirmButton2, "同意停战", "同意停戰", "停戦に同意", "Agree to Peace") \
    X(questionForm, "是否要与{second}协议停战？", "是否要與{second}協議停戰？", "{second}と停戦しますか？", "Propose ceasefire with {second}?") \

// Section `diplomacy.warRequest`.
#define TH_TEXTS_DIPLOMACY_WAR_REQUEST(X) \
    X(title, "宣战确认", "宣戰確認", "宣戦確認", "War Declaration") \
    X(questionLine, "是否要向{target}宣战？", "是否要向{target}宣戰？", "{target}に宣戦しますか？", "Declare war on {target}?") \
    X(warningLine, "宣战将触发双方进入战争状态。", "宣戰將觸發雙方進入戰爭狀態。", "宣戦すると双方が戦争状態に入ります。", "Declaring war will put both sides into war state.") \

// Section `diplomacy.peaceRequest`.
#define TH_TEXTS_DIPLOMACY_PEACE_REQUEST(X) \
    X(title, "停战请求", "停戰請求", "停戦要請", "Peace Request") \
    X(termsHeading, "停战条件", "停戰條件", "停戦条件", "Ceasefire Terms") \
    X(firstTerm, "• 双方立即停止敌对行动", "• 雙方立即停止敵對行動", "• 双方直ちに敵対行動を停止", "• Both sides immediately cease hostilities") \
    X(secondTerm, "• 关系恢复到「险恶」以上", "• 關係恢復到「險惡」以上", "• 関係が「険悪」以上に回復", "• Relations recover above 'Hostile'") \
    X(thirdTerm, "• 可以开始外交任务改善关系", "• 可以開始外交任務改善關係", "• 外交任務で関係改善が可能", "• Diplomatic missions can improve relations") \
    X(reportForm, "{first}向{second}提出停战请求", "{first}向{second}提出停戰請求", "{first}が{second}に停戦を要請", "{first} proposes a ceasefire with {second}") \

// Section `diplomacy.jointWar`.
#define TH_TEXTS_DIPLOMACY_JOINT_WAR(X) \
    X(askForAid, "是否要请求 {requested} 协助攻打 {enemy}？", "是否要請求 {requested} 協助攻打 {enemy}？", "{requested}に{enemy}への協戦を要請しますか？", "Request {requested} to join war against {enemy}?") \
    X(asksYourAid, "{requesting} 请求你协助攻打 {enemy}", "{requesting} 請求你協助攻打 {enemy}", "{requesting}が{enemy}への協戦を要請", "{requesting} requests your aid against {enemy}") \
    X(jointWarDialogTitle, "协战请求", "協戰請求", "協戦要請", "Joint War Request") \
    X(youWillDeclareWar, "同意后，你将向 {enemy} 宣战", "同意後，你將向 {enemy} 宣戰", "同意すると、{enemy}に宣戦します", "If you agree, you will declare war on {enemy}") \
    X(theyWillDeclareWar, "如果对方同意，{requested} 将向 {enemy} 宣战", "如果對方同意，{requested} 將向 {enemy} 宣戰", "相手が同意すると、{requested}が{enemy}に宣戦します", "If they agree, {requested} will declare war on {enemy}") \
    X(rejectButton, "拒绝", "拒絕", "拒否", "Reject") \
    X(agreeButton, "同意协战", "同意協戰", "協戦に同意", "Agree to Join") \
    X(requestButton, "请求协战", "請求協戰", "協戦を要請", "Request Joint War") \

// Section `diplomacy.notify`.
#define TH_TEXTS_DIPLOMACY_NOTIFY(X) \

// Section `gameOver`.
#define TH_TEXTS_GAME_OVER(X) \
    X(victoryTitleAlsoInsideTheCardBadge, "一统天下", "一統天下", "天下統一", "Unification") \
    X(victoryCardBadge, "✦ {title} ✦", "✦ {title} ✦", "✦ {title} ✦", "✦ {title} ✦") \
    X(victorySubtitle, "天下归一，四海升平", "天下歸一，四海昇平", "天下は一つとなり、太平が訪れた", "The realm is united, peace returns") \
    X(victoryCongratulation, "恭喜！你已平定天下，建立了不朽功业。\n历史将铭记这段传奇！", "恭喜！你已平定天下，建立了不朽功業。\n歷史將銘記這段傳奇！", "おめでとうございます！天下を統一し、不朽の功業を築きました。\n歴史はこの伝説を記録するでしょう！", "Congratulations! You have united the realm and built an immortal legacy.\nHistory will remember this legend!") \
    X(victoryButton, "✦ 天下一统 ✦", "✦ 天下一統 ✦", "✦ 天下統一 ✦", "✦ United Realm ✦") \
    X(gameOverTitle, "游戏结束", "遊戲結束", "ゲーム終了", "Game Over") \
    X(gameOverDestroyedMark, "已灭亡", "已滅亡", "滅亡", "Destroyed") \
    X(gameOverConquerorLabel, "征服者：", "征服者：", "征服者：", "Conqueror: ") \
    X(gameOverDefeatMessage, "你的势力已经覆灭，天下大势已定。", "你的勢力已經覆滅，天下大勢已定。", "あなたの勢力は滅亡しました。天下大勢は定まった。", "Your faction has been destroyed. The world moves on.") \
    X(gameOverShortLine, "天下大势已定", "天下大勢已定", "天下大勢は定まった", "The fate of the realm is decided") \
    X(gameOverButton, "返回主菜单", "返回主選單", "メニューに戻る", "Return to Menu") \

// Section `save`.
#define TH_TEXTS_SAVE(X) \
    X(loadError, "❌ 读取存档失败", "❌ 讀取存檔失敗", "❌ セーブデータの読込失敗", "❌ Failed to load save") \
    X(saved, "✅ 游戏已保存", "✅ 遊戲已儲存", "✅ ゲームを保存しました", "✅ Game saved") \
    X(saveFailed, "❌ 保存失败: {error}", "❌ 儲存失敗: {error}", "❌ 保存失敗: {error}", "❌ Save failed: {error}") \
    X(noSavesTitle, "读取存档", "讀取存檔", "セーブ読込", "Load Save") \
    X(noSavesMessage, "没有找到任何存档", "沒有找到任何存檔", "セーブデータが見つかりません", "No saves found") \
    X(chapterLoadFailed, "❌ 加载章节数据失败: {error}", "❌ 載入章節資料失敗: {error}", "❌ 章データの読込失敗: {error}", "❌ Failed to load chapter: {error}") \
    X(loadFailedNamed, "❌ 读取存档「{save}」失败：{reason}", "❌ 讀取存檔「{save}」失敗：{reason}", "❌ セーブ「{save}」を読み込めません：{reason}", "❌ Could not load save \"{save}\": {reason}") \
    X(reasonMissing, "存档文件已不存在", "存檔檔案已不存在", "セーブファイルが見つかりません", "the save file no longer exists") \
    X(reasonChapterMissing, "所属章节（第{chapter}章）不存在", "所屬章節（第{chapter}章）不存在", "第{chapter}章が存在しません", "its chapter ({chapter}) does not exist") \
    X(reasonForm, "文件格式无法识别（可能来自其他版本）", "檔案格式無法識別（可能來自其他版本）", "ファイル形式を認識できません（別のバージョンの可能性）", "its file form is not recognised (perhaps another version)") \
    X(reasonMismatch, "内容与该章节的数据不符", "內容與該章節的資料不符", "内容がこの章のデータと一致しません", "its contents do not match its chapter's data") \
    X(reasonDamaged, "存档内容已损坏", "存檔內容已損壞", "セーブ内容が破損しています", "its contents are damaged") \
    X(reasonSetUp, "游戏数据无法读取", "遊戲資料無法讀取", "ゲームデータを読み込めません", "the game's data could not be read") \
    X(infoTitleNoSaves, "读取存档", "讀取存檔", "セーブ読込", "Load Save") \
    X(infoMessageNoSaves, "没有找到任何存档", "沒有找到任何存檔", "セーブデータが見つかりません", "No saves found") \
    X(title, "选择存档", "選擇存檔", "セーブ選択", "Select Save") \
    X(emptyList, "没有找到存档", "沒有找到存檔", "セーブデータが見つかりません", "No saves found") \
    X(autoBadge, "自动", "自動", "自動", "Auto") \
    X(savedAtText, "保存于", "儲存於", "保存日時", "Saved at") \
    X(footerHint, "双击可直接加载", "雙擊可直接載入", "ダブルクリックで直接読込", "Double-click to load directly") \
    X(loadButton, "加载存档", "載入存檔", "セーブ読込", "Load Save") \

// Section `war`.
#define TH_TEXTS_WAR(X) \
    X(button, "知道了", "知道了", "了解", "Got it") \

// Section `war.outbreak`.
#define TH_TEXTS_WAR_OUTBREAK(X) \
    X(titleDeclaration, "战争爆发", "戰爭爆發", "戦争勃発", "War Breaks Out") \
    X(messageDeclaration, "{first} 向 {second} 宣战！", "{first} 向 {second} 宣戰！", "{first}が{second}に宣戦布告！", "{first} declared war on {second}!") \

// Section `war.ceasefire`.
#define TH_TEXTS_WAR_CEASEFIRE(X) \
    X(titleCeasefire, "停战协议", "停戰協議", "停戦協定", "Ceasefire Agreement") \
    X(messageCeasefire, "{first} 与 {second} 达成停战协议", "{first} 與 {second} 達成停戰協議", "{first}と{second}が停戦に合意", "{first} and {second} agreed to ceasefire") \

// Section `notificationPanel`.
#define TH_TEXTS_NOTIFICATION_PANEL(X) \
    X(titlePrefix, "通知 (", "通知 (", "通知 (", "Notifications (") \
    X(clearAllTooltip, "清空通知", "清空通知", "全て消去", "Clear All") \

// Section `miniMap`.
#define TH_TEXTS_MINI_MAP(X) \
    X(zoomIn, "放大", "放大", "拡大", "Zoom In") \
    X(zoomOut, "缩小", "縮小", "縮小", "Zoom Out") \
    X(close, "收起", "收起", "閉じる", "Collapse") \

// Section `mainMap`.
#define TH_TEXTS_MAIN_MAP(X) \
    X(errorScreenTitle, "游戏服务初始化异常", "遊戲服務初始化異常", "サービス初期化エラー", "Service initialization error") \
    X(errorScreenReturningLine, "正在返回主菜单...", "正在返回主選單...", "メニューに戻ります...", "Returning to menu...") \
    X(serviceError, "游戏服务初始化异常，请重新开始游戏", "遊戲服務初始化異常，請重新開始遊戲", "サービス初期化エラー。ゲームを再起動してください", "Service initialization error. Please restart the game") \
    X(loadingVeil, "正在加载游戏数据...", "正在載入遊戲資料...", "ゲームデータを読み込み中...", "Loading game data...") \
    X(player, "玩家", "玩家", "プレイヤー", "Player") \
    X(officerJoined, "{officer} 加入了 {faction}", "{officer} 加入了 {faction}", "{officer}が{faction}に加入", "{officer} joined {faction}") \
    X(officerReturned, "{officer} 回归了 {faction}", "{officer} 迴歸了 {faction}", "{officer}が{faction}に帰還", "{officer} returned to {faction}") \
    X(capitalLostLabel, "首都失守", "首都失守", "首都陥落", "Capital Lost") \
    X(strategicMoveLabel, "战略迁都", "戰略遷都", "戦略遷都", "Strategic Relocation") \
    X(peaceRefused, "{faction} 拒绝了停战请求", "{faction} 拒絕了停戰請求", "{faction}が停戦を拒否", "{faction} refused the peace request") \
    X(ceasefireReached, "已与 {faction} 达成停战协议", "已與 {faction} 達成停戰協議", "{faction}と停戦に合意", "Ceasefire achieved with {faction}") \
    X(cityConqueredText, "{newOwner} 占领了 {city}", "{newOwner} 佔領了 {city}", "{newOwner}が{city}を占領", "{newOwner} conquered {city}") \
    X(officerCaptured, "{officer} 被 {captor} 俘虏", "{officer} 被 {captor} 俘虜", "{officer}が{captor}に捕獲", "{officer} captured by {captor}") \
    X(missingFaction, "未知势力", "未知勢力", "不明勢力", "Unknown faction") \
    X(you, "你", "你", "あなた", "You") \
    X(proposeCeasefire, "是否要与{second}协议停战？", "是否要與{second}協議停戰？", "{second}と停戦しますか？", "Propose ceasefire with {second}?") \
    X(proposesACeasefire, "{first}向{second}提出停战请求", "{first}向{second}提出停戰請求", "{first}が{second}に停戦を要請", "{first} proposes a ceasefire with {second}") \
    X(peaceRequestAccepted, "已同意 {faction} 的停战请求", "已同意 {faction} 的停戰請求", "{faction}の停戦要請を受諾", "Accepted {faction}'s peace request") \
    X(peaceRequestRejected, "已拒绝 {faction} 的停战请求", "已拒絕 {faction} 的停戰請求", "{faction}の停戦要請を拒否", "Rejected {faction}'s peace request") \
    X(peaceRequestSent, "已向 {faction} 提出停战请求", "已向 {faction} 提出停戰請求", "{faction}に停戦要請を送信", "Peace request sent to {faction}") \
    X(aIControlOn, "✅ AI托管已启用", "✅ AI託管已啟用", "✅ AI委任が有効になりました", "✅ AI control enabled") \
    X(aIControlOff, "⚠️ AI托管已禁用，您需要手动管理本势力", "⚠️ AI託管已禁用，您需要手動管理本勢力", "⚠️ AI委任が無効。手動管理が必要です", "⚠️ AI control disabled. Manual management required") \
    X(errorScreenLine, "正在返回主菜单...", "正在返回主選單...", "メニューに戻ります...", "Returning to menu...") \
    X(dateTapDuringTheTutorial, "请先完成新手引导", "請先完成新手引導", "先にチュートリアルを完了してください", "Please complete the tutorial first") \
    X(battleAndMarchControllerMissing, "游戏服务异常，请重新开始游戏", "遊戲服務異常，請重新開始遊戲", "サービスエラー、ゲームを再開してください", "Service error, please restart the game") \
    X(marchOrderRefusedNoMessageGiven, "无法下达行军指示", "無法下達行軍指示", "行軍指示を出せません", "Cannot issue march order") \
    X(tappedCityNotHighlighted, "该城池不可达，请选择高亮城池", "該據點不可達，請選擇高亮據點", "到達不可能です。ハイライト拠点を選択してください", "City unreachable. Select a highlighted city") \
    X(noPathFindingService, "路径查找服务未初始化", "路徑查詢服務未初始化", "経路探索サービスが未初期化", "Pathfinding service not initialized") \
    X(officerHasNoCity, "武将不在任何城池，无法行军", "武將不在任何據點，無法行軍", "武将がどの城にもいません", "Officer is not stationed at any city") \
    X(originCityNotInTheGameState, "无法找到起点城池信息", "無法找到起點據點資訊", "出発城が見つかりません", "Cannot find origin city") \
    X(noRoute, "无法找到有效路径", "無法找到有效路徑", "有効な経路が見つかりません", "No valid path found") \
    X(reRouteNoStartPosition, "无法获取当前位置信息", "無法獲取當前位置資訊", "現在位置を取得できません", "Cannot get current position info") \
    X(reRouteNoArmyMarker, "无法获取军队信息", "無法獲取軍隊資訊", "軍隊情報を取得できません", "Cannot get army info") \
    X(reRouteSegmentEndsMissing, "无法确定当前行军段", "無法確定當前行軍段", "現在の行軍区間を判定できません", "Cannot determine current march segment") \
    X(reRouteASegmentCityNotInTheGameState, "无法找到城池信息", "無法找到據點資訊", "拠点情報が見つかりません", "Cannot find city info") \
    X(prompt, "请选择 {name} 的目标城池", "請選擇 {name} 的目標據點", "{name}の目標拠点を選択", "Select target city for {name}") \
    X(cancelButton, "取消", "取消", "キャンセル", "Cancel") \
    X(noFactionOrNoCapital, "无法找到势力或首都信息", "無法找到勢力或首都資訊", "勢力または首都情報が見つかりません", "Cannot find faction or capital info") \
    X(retiredInPlace, "{name} 已卸甲归田，回归待命状态", "{name} 已卸甲歸田，迴歸待命狀態", "{name}が帰農、待機状態に復帰", "{name} retired and returned to standby") \
    X(armyOnARoad, "{name} 不在任何城池，无法返回首都", "{name} 不在任何據點，無法返回首都", "{name}はどの城にもいないため帰還できません", "{name} is not in any city, cannot return") \
    X(currentCityNotInTheGameState, "无法找到当前城池信息", "無法找到當前據點資訊", "現在の拠点情報が見つかりません", "Cannot find current city info") \
    X(noRouteAtTheOrder, "从 {city} 无法到达首都 {capital}", "從 {city} 無法到達首都 {capital}", "{city}から首都{capital}に到達できません", "Cannot reach capital {capital} from {city}") \
    X(marchStarted, "{name} 开始返回首都 {capital}", "{name} 開始返回首都 {capital}", "{name}が首都{capital}への帰還を開始", "{name} returning to capital {capital}") \
    X(arrivedComplete, "{name} 已返回首都 {capital}，卸甲归田完成", "{name} 已返回首都 {capital}，卸甲歸田完成", "{name}が首都{capital}に到着、帰農完了", "{name} arrived at capital {capital}, retirement complete") \
    X(arrivedAtACityNotOfTheFaction, "{name} 到达非己方城池 {city}，卸甲归田中断", "{name} 到達非己方據點 {city}，卸甲歸田中斷", "{name}が非味方拠点{city}に到着、帰農中断", "{name} arrived at non-allied city {city}, retirement interrupted") \
    X(factionWithoutCapitalAtArrival, "{name} 势力已无首都，自动驻守 {city}", "{name} 勢力已無首都，自動駐守 {city}", "{name}の勢力に首都がなく、{city}に自動駐屯", "{name} faction has no capital, auto-garrisoned at {city}") \
    X(noPathFindingServiceContinue, "路径查找服务未初始化，无法继续卸甲归田", "路徑查詢服務未初始化，無法繼續卸甲歸田", "経路探索が未初期化、帰農を続行できません", "Pathfinding not ready, cannot continue retirement") \
    X(marchContinued, "{name} 继续返回首都 {capital}", "{name} 繼續返回首都 {capital}", "{name}が首都{capital}への帰還を続行", "{name} continuing to capital {capital}") \
    X(noRouteOnward, "从 {city} 无法到达首都", "從 {city} 無法到達首都", "{city}から首都に到達できません", "Cannot reach capital from {city}") \
    X(capitalMovedNoOfficerMoved, "首都已迁移至 {city}", "首都已遷移至 {city}", "首都を{city}に移転", "Capital moved to {city}") \
    X(capitalMovedWithOfficers, "首都已迁移至 {city}，{n} 名武将随迁", "首都已遷移至 {city}，{n} 名武將隨遷", "首都を{city}に移転、{n}名の武将が随行", "Capital moved to {city}, {n} officers transferred") \
    X(capitalMovedWithOneOfficer, "首都已迁移至 {city}，{n} 名武将随迁", "首都已遷移至 {city}，{n} 名武將隨遷", "首都を{city}に移転、{n}名の武将が随行", "Capital moved to {city}, {n} officer transferred") \
    X(civilOfficerAppointed, "{officer} 已任命为 {city} 的内政官", "{officer} 已任命為 {city} 的內政官", "{officer}を{city}の内政官に任命", "{officer} appointed as civil officer of {city}") \
    X(civilOfficerDismissed, "{officer} 已解除 {city} 的内政职务，返回{capital}", "{officer} 已解除 {city} 的內政職務，返回{capital}", "{officer}の{city}内政職を解任、{capital}へ帰還", "{officer} dismissed from {city}, returning to {capital}") \
    X(wordForCapital, "首都", "首都", "首都", "Capital") \
    X(factionWithoutCapital, "该势力没有首都", "該勢力沒有首都", "この勢力に首都がありません", "This faction has no capital") \
    X(jointWarRefused, "{faction} 拒绝了协战请求", "{faction} 拒絕了協戰請求", "{faction}が協戦を拒否", "{faction} refused the joint war request") \
    X(factionGone, "该势力已不存在，命令取消", "該勢力已不存在，命令取消", "その勢力は既に存在しないため、命令を取り消しました", "That faction no longer exists; order cancelled") \
    X(jointWarReason, "响应{player}的协战请求", "響應{player}的協戰請求", "{player}の協戦要請に応答", "Responding to {player} joint war request") \
    X(jointWarAgreed, "{faction} 同意协战，已向 {enemy} 宣战！", "{faction} 同意協戰，已向 {enemy} 宣戰！", "{faction}が協戦に同意、{enemy}に宣戦！", "{faction} agreed to joint war against {enemy}!") \
    X(warReason, "玩家主动宣战", "玩家主動宣戰", "プレイヤー宣戦", "Player declared war") \
    X(warDeclared, "已向 {faction} 宣战！", "已向 {faction} 宣戰！", "{faction}に宣戦布告！", "War declared on {faction}!") \
    X(peaceReason, "玩家主动停战", "玩家主動停戰", "プレイヤー停戦", "Player made peace") \
    X(peaceMade, "已与 {faction} 停战", "已與 {faction} 停戰", "{faction}と停戦", "Ceasefire with {faction}") \
    X(closeButtonTooltip, "收起", "收起", "閉じる", "Collapse") \
    X(fundsLabel, "资金", "資金", "資金", "Funds") \
    X(cavalryLabel, "骑兵", "騎兵", "騎兵", "Cavalry") \
    X(archersLabel, "弓兵", "弓兵", "弓兵", "Archers") \
    X(spearmenLabel, "枪兵", "槍兵", "槍兵", "Spearmen") \
    X(nextButton, "下一步", "下一步", "次へ", "Next") \
    X(completeButtonLastStep, "完成", "完成", "完了", "Complete") \
    X(skipButton, "跳过引导", "跳過引導", "スキップ", "Skip Tutorial") \

